/*
 * Shows the rows of one store operation, named by the caller and called without arguments, in a
 * titled table. The constructor sets up only the title and headers. Rows arrive when the owner
 * calls reload(), once after building it and again after each posting.
 */
#include "ui/backoffice/recent_documents.hpp"

#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

RecentDocumentsList::RecentDocumentsList(BackofficeScreen* screen, i18n::TextBindings& texts, const char* table_name,
                                         const char* arabic_title, const char* english_title, std::string operation,
                                         std::vector<TableColumn> columns, std::function<void(Json&)> shape_rows)
    : QWidget(screen),
      m_screen(screen),
      m_operation(std::move(operation)),
      m_columns(std::move(columns)),
      m_shape_rows(std::move(shape_rows)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(this);
    title->setObjectName("section_title");
    bind_pair(texts, title, "text", arabic_title, english_title);
    layout->addWidget(title);
    m_table = make_table(this, table_name);
    set_headers(m_table, m_columns);
    layout->addWidget(m_table);
    // New texts need only new headers here; the rows stay as they were last read.
    texts.bind_custom(this, [this] { set_headers(m_table, m_columns); });
}

void RecentDocumentsList::reload() {
    m_screen->run_calls({{m_operation, Json::array(), Json::object()}}, [this](const Json& results) {
        // A copy, because the results are const and the shaping function edits the rows in place.
        // It has to run before the table is filled.
        Json rows = results[0];
        if (m_shape_rows) m_shape_rows(rows);
        fill_table(m_table, m_columns, rows);
    });
}

}  // namespace orvessa::ui
