// Small helpers shared by the catalog and stock code: text normalising, flags read from rows, product rows.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/core/json.hpp"
#include "store/core/row_values.hpp"
#include "store/core/text.hpp"

namespace orvessa {
class Connection;
}

namespace orvessa::commerce {

using orvessa::trim_text;
// "000123" gives "123"; a code of only zeros gives "0".
std::string strip_leading_zeros(std::string_view text);
// A JSON value as the text a user typed (the store's one conversion).
inline std::string as_text(const Json& value) { return value_text(value); }
// A quantity for a message: up to 4 decimals, trailing zeros dropped ("2", "2.5", "-0.001").
std::string format_quantity(double value);
// Null, "" and blanks-only text count as empty.
bool is_blank(const Json& value);
// A flag column of a row: 1/true/"1" are set, empty is not.
double row_number(const Json& row, const char* column);
// The id in a row column or argument, when it is a positive whole number.
std::optional<int64_t> positive_id(const Json& value);
// The branch a caller names; the first branch when none, or no valid one, is named.
inline int64_t branch_or_first(const Json& value) { return positive_id(value).value_or(1); }

// The raw `products` row, or nothing.
std::optional<Json> product_row(Connection& connection, int64_t product_id);

}  // namespace orvessa::commerce
