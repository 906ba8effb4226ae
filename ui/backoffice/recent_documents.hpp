// The latest stock documents under the form that posts them: what was just done, by whom, in which branch.
#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "store/core/json.hpp"
#include "ui/common/table_fill.hpp"

class QLabel;
class QTableWidget;

namespace orvessa::i18n {
class TextBindings;
}

namespace orvessa::ui {

class BackofficeScreen;

class RecentDocumentsList : public QWidget {
public:
    // `shape_rows` may turn stored keys into the words the table shows (a type key into its label).
    RecentDocumentsList(BackofficeScreen* screen, i18n::TextBindings& texts, const char* table_name,
                        const char* arabic_title, const char* english_title, std::string operation,
                        std::vector<TableColumn> columns, std::function<void(Json& rows)> shape_rows = {});

    // Reads the list again on a worker (after a post, or when the screen opens).
    void reload();
    QTableWidget* table() const { return m_table; }

private:
    BackofficeScreen* m_screen;
    QTableWidget* m_table;
    std::string m_operation;
    std::vector<TableColumn> m_columns;
    std::function<void(Json&)> m_shape_rows;
};

}  // namespace orvessa::ui
