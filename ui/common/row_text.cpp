/*
 * Reads one column of a store row as text, giving an empty string for a non-object row.
 */
#include "ui/common/row_text.hpp"

#include <nlohmann/json.hpp>

#include "store/core/text.hpp"

namespace orvessa::ui {

std::string row_text(const Json& row, const char* column) {
    if (!row.is_object()) return {};
    auto found = row.find(column);
    return found == row.end() ? std::string() : orvessa::value_text(*found);
}

}  // namespace orvessa::ui
