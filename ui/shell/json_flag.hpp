// Store answers that mean yes or no arrive as booleans or as 0/1 numbers.
#pragma once
#include "store/core/json.hpp"

namespace orvessa::ui {

// True for `true` and for a non-zero number; false for everything else.
bool json_true(const Json& value);

}  // namespace orvessa::ui
