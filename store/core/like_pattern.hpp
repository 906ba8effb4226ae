// Substring search with SQL LIKE where the user's own % and _ are plain characters.
#pragma once
#include <string>
#include <string_view>

namespace orvessa {

// "%text%" with %, _ and \ escaped by \; use with LIKE ? ESCAPE '\'.
std::string like_contains_pattern(std::string_view text);

}  // namespace orvessa
