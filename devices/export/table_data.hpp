// Turns export rows (lists of cells or maps of column -> value) into one header and rows of cells.
#pragma once
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa::devices {

struct TableData {
    std::vector<Json> headers;             // column titles (texts, or numbers for unnamed columns)
    std::vector<std::vector<Json>> rows;   // cells in column order, padded to the header width
};

// Workbook rules: list rows take their titles from `column_mappings` when it is a list (which must name
// every column), else numbers 0..n-1; map rows take the keys in order of first appearance, or, when
// `column_mappings` is a map, only the mapped keys that occur, in the mapping's order, under the mapped
// titles. Throws std::runtime_error when a list of names does not fit the rows.
TableData workbook_table(const Json& rows, const Json& column_mappings);

// Report rules: a header row of `columns` when given (empty headers otherwise); map rows give their values
// in the order of `columns`, or in their own key order.
TableData report_table(const Json& rows, const Json& columns);

// A cell as report text: null is empty, numbers are written the short way, other values as JSON text.
std::string cell_text(const Json& value);

}  // namespace orvessa::devices
