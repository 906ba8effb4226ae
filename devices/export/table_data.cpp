// Row normalisation shared by the workbook and the PDF report.
#include "devices/export/table_data.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace orvessa::devices {

namespace {

// The cells of one row: a map gives the values of `keys` (or all its values), a list its elements and
// a lone value one cell, so that an odd row never stops an export.
std::vector<Json> row_cells(const Json& row, const std::vector<std::string>* keys) {
    std::vector<Json> cells;
    if (row.is_object()) {
        if (keys) {
            for (const std::string& key : *keys) {
                auto found = row.find(key);
                cells.push_back(found == row.end() ? Json(nullptr) : *found);
            }
        } else {
            for (const auto& [key, value] : row.items()) cells.push_back(value);
        }
    } else if (row.is_array()) {
        cells.assign(row.begin(), row.end());
    } else {
        cells.push_back(row);
    }
    return cells;
}

void pad_rows(TableData& table) {
    size_t width = table.headers.size();
    for (const auto& row : table.rows) width = std::max(width, row.size());
    for (auto& row : table.rows) row.resize(width);
}

bool rows_are_maps(const Json& rows) { return rows.is_array() && !rows.empty() && rows.front().is_object(); }

}  // namespace

TableData workbook_table(const Json& rows, const Json& column_mappings) {
    TableData table;
    if (!rows.is_array()) return table;
    if (rows_are_maps(rows)) {
        std::vector<std::string> keys;
        for (const Json& row : rows) {
            if (!row.is_object()) continue;
            for (const auto& [key, value] : row.items()) {
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
            }
        }
        std::vector<std::string> chosen;
        if (column_mappings.is_object()) {
            for (const auto& [key, title] : column_mappings.items()) {
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
                chosen.push_back(key);
                table.headers.push_back(title.is_string() ? title : Json(cell_text(title)));
            }
        } else {
            chosen = keys;
            table.headers.assign(keys.begin(), keys.end());
        }
        for (const Json& row : rows) {
            // A list among map rows is read position by position under the same columns.
            std::vector<Json> cells = row.is_object() ? row_cells(row, &chosen) : row_cells(row, nullptr);
            cells.resize(chosen.size());
            table.rows.push_back(std::move(cells));
        }
        return table;
    }
    size_t width = 0;
    for (const Json& row : rows) {
        table.rows.push_back(row_cells(row, nullptr));
        width = std::max(width, table.rows.back().size());
    }
    if (column_mappings.is_array()) {
        if (column_mappings.size() != width) {
            throw std::runtime_error(std::to_string(column_mappings.size()) + " column names given for " +
                                     std::to_string(width) + " columns");
        }
        for (const Json& title : column_mappings) table.headers.push_back(title.is_string() ? title : Json(cell_text(title)));
    } else {
        for (size_t i = 0; i < width; ++i) table.headers.push_back(static_cast<int64_t>(i));
    }
    pad_rows(table);
    return table;
}

TableData report_table(const Json& rows, const Json& columns) {
    TableData table;
    std::vector<std::string> keys;
    bool has_columns = columns.is_array() && !columns.empty();
    if (has_columns) {
        for (const Json& title : columns) {
            keys.push_back(cell_text(title));
            table.headers.push_back(keys.back());
        }
    }
    if (!rows.is_array()) return table;
    for (const Json& row : rows) table.rows.push_back(row_cells(row, has_columns ? &keys : nullptr));
    pad_rows(table);
    return table;
}

std::string cell_text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (std::isnan(number)) return "nan";
        if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), number);
        std::string text(buffer, result.ptr);
        if (text.find_first_of(".e") == std::string::npos) text += ".0";  // 10.0 stays visibly a decimal
        return text;
    }
    return value.dump();
}

}  // namespace orvessa::devices
