// The analyses the reports screen offers: the store operation behind each, its arguments from the period,
// and the columns it shows.
#pragma once
#include <string>
#include <vector>

#include "store/core/json.hpp"
#include "ui/common/table_fill.hpp"

namespace orvessa::ui {

struct Analysis {
    const char* key;
    const char* arabic;
    const char* english;
    // The store call for a period (YYYY-MM-DD bounds).
    Json (*arguments)(const std::string& start, const std::string& end);
    const char* operation;
    std::vector<TableColumn> columns;
    const char* rows_key = nullptr;  // the list inside a map result, when the result is not a list
};

const std::vector<Analysis>& analyses();

}  // namespace orvessa::ui
