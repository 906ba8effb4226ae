// Reading values out of rows and arguments: one rule for each kind of value, used by every layer.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/core/json.hpp"

namespace orvessa {

// A row's column: null when the row is not an object or lacks the column.
const Json& column_value(const Json& row, const char* column);

// Text: "" for null, a string as it is, an integer in decimal, anything else as its JSON.
std::string json_text(const Json& value);
std::string text_of(const Json& row, const char* column);

// A number: numbers as they are, numeric text ("12.5") read, other text 0; null or missing is the fallback.
// Numbers that are not finite are refused (invalid_number).
double json_number(const Json& value);
double number_of(const Json& row, const char* column, double fallback = 0);

// A flag: true, a non-zero number, or the text 1, true, yes or on (any case, spaces around ignored).
bool flag_is_on(std::string_view text);
bool json_flag(const Json& value);
bool flag_of(const Json& row, const char* column);

// An id: null, "", 0 and unreadable text count as none.
std::optional<int64_t> json_id(const Json& value);

// Optional values as row values (null when empty).
Json opt_json(const std::optional<int64_t>& value);
Json opt_json(const std::optional<double>& value);
Json opt_json(const std::optional<std::string>& value);
Json opt_json(const std::optional<bool>& value);

}  // namespace orvessa
