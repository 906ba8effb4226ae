/*
 * Moves store rows into table widgets and combo boxes and reads them back. fill_table() turns JSON
 * values into text through value_text() and keeps the row's id in the first cell, where row_id()
 * finds it once chosen_row() has named the row. The export takes the displayed text, not the
 * store's values.
 */
#include "ui/common/table_fill.hpp"

#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <nlohmann/json.hpp>

#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

QString value_text(const Json& value, int decimals) {
    if (value.is_null()) return {};
    if (value.is_string()) return qs(value.get<std::string>());
    if (value.is_number()) {
        double number = value.get<double>();
        // The thousands grouping stays here: 1234.5 with two decimals reads "1,234.50".
        if (decimals >= 0) return QLocale(QLocale::English).toString(number, 'f', decimals);
        // Gives up to twelve significant digits and no trailing zeros, so 1500.0 reads "1500". The
        // English locale groups thousands, and remove() takes the commas out: "1,234,567" becomes
        // "1234567".
        return QLocale(QLocale::English).toString(number, 'g', 12).remove(',');
    }
    return qs(value.dump());
}

QTableWidget* make_table(QWidget* parent, const char* object_name) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(object_name);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->hide();
    return table;
}

void set_headers(QTableWidget* table, const std::vector<TableColumn>& columns) {
    table->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const TableColumn& column : columns) titles << pair_text(column.arabic, column.english);
    table->setHorizontalHeaderLabels(titles);
    // Overrides the stretch set in make_table(); the check is there because section 0 exists only
    // when there is a column.
    if (!columns.empty()) table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);  // names in full
}

void fill_table(QTableWidget* table, const std::vector<TableColumn>& columns, const Json& rows) {
    set_headers(table, columns);
    // Dropping to zero rows first deletes the old cells together with the ids they keep, even when
    // `rows` is no array.
    table->setRowCount(0);
    if (!rows.is_array()) return;
    table->setRowCount(static_cast<int>(rows.size()));
    int r = 0;
    for (const Json& row : rows) {
        for (size_t c = 0; c < columns.size(); ++c) {
            auto found = row.find(columns[c].key);
            auto* item = new QTableWidgetItem(found == row.end() ? QString() : value_text(*found, columns[c].decimals));
            // Trailing means right in a left-to-right layout and left in a right-to-left one.
            if (found != row.end() && found->is_number()) item->setTextAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
            table->setItem(r, static_cast<int>(c), item);
        }
        // A row without a numeric id keeps none, and row_id() then answers 0.
        if (row.contains("id") && row["id"].is_number() && table->item(r, 0))
            table->item(r, 0)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(row["id"].get<int64_t>()));
        ++r;
    }
}

int chosen_row(const QTableWidget* table) {
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    return selected.isEmpty() ? table->currentRow() : selected.first()->row();
}

int64_t row_id(const QTableWidget* table, int row) {
    const QTableWidgetItem* item = row >= 0 ? table->item(row, 0) : nullptr;
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

Json table_rows_for_export(const QTableWidget* table) {
    Json rows = Json::array();
    for (int r = 0; r < table->rowCount(); ++r) {
        Json row = Json::object();
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* header = table->horizontalHeaderItem(c);
            const QTableWidgetItem* item = table->item(r, c);
            // Columns are keyed by their displayed title, so two equal titles share one entry and
            // the later column's text stays.
            row[utf8(header ? header->text() : QString::number(c))] = utf8(item ? item->text() : QString());
        }
        rows.push_back(row);
    }
    return rows;
}

void fill_combo(QComboBox* combo, const Json& rows, const char* text_key) {
    // Items are added after those already there; each row must carry a whole-number `id`.
    for (const Json& row : rows)
        combo->addItem(value_text(row.value(text_key, Json(nullptr))),
                       QVariant::fromValue<qlonglong>(row["id"].get<int64_t>()));
}

int64_t combo_id(const QComboBox* combo) {
    return combo->currentData().isValid() ? combo->currentData().toLongLong() : 0;
}

}  // namespace orvessa::ui
