// Light JSON alias for headers: rows and operation arguments are ordered JSON values.
#pragma once
#include <nlohmann/json_fwd.hpp>

namespace orvessa {
using Json = nlohmann::ordered_json;
}
