// Filling a read-only table from store rows: one column per key, numbers right-aligned, ids kept per row.
#pragma once
#include <QString>
#include <string>
#include <vector>

#include "store/core/json.hpp"

class QComboBox;
class QTableWidget;
class QWidget;

namespace orvessa::ui {

struct TableColumn {
    std::string key;
    std::string arabic;
    std::string english;
    int decimals = -1;  // -1: text as it is; otherwise a number with this many decimals
};

// Sets up headers and rows; the row's `id` (when present) is kept under Qt::UserRole of the first cell.
void fill_table(QTableWidget* table, const std::vector<TableColumn>& columns, const Json& rows);
// Only the headers (on a language switch).
void set_headers(QTableWidget* table, const std::vector<TableColumn>& columns);
QTableWidget* make_table(QWidget* parent, const char* object_name);
// The row the user chose: the selected one, else the current one (-1 when none).
int chosen_row(const QTableWidget* table);
// The id kept on a row (0 when none).
int64_t row_id(const QTableWidget* table, int row);
// A value as display text: null is empty, whole numbers lose ".0".
QString value_text(const Json& value, int decimals = -1);
// The rows shown, as maps title -> text, for the export engine.
Json table_rows_for_export(const QTableWidget* table);

// Adds one item per row: the row's `text_key` shown, its id as the item's data.
void fill_combo(QComboBox* combo, const Json& rows, const char* text_key);
// The id of the chosen item (0 when none).
int64_t combo_id(const QComboBox* combo);

}  // namespace orvessa::ui
