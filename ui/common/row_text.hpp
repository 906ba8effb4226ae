// Reading a store row's column as text on the screens.
#pragma once
#include <string>

#include "store/core/json.hpp"

namespace orvessa::ui {

// "" when the row has no such column or it is null.
std::string row_text(const Json& row, const char* column);

}  // namespace orvessa::ui
