/*
 * Translates and colours raw level words in table cells, turns a filled table into export data,
 * and builds the top row that drives refresh and export. A view fills a table first and colours
 * its level column second; an export later reads the cells as they are displayed at the click. The
 * functions keep no state of their own, but the export handlers hold pointers to the screen, its
 * tabs and its path chooser, so these must live as long as the buttons do.
 */
#include "ui/insights/insight_tables.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <nlohmann/json.hpp>

#include "ui/common/backoffice_screen.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::insights {

// An unknown word is shown unchanged, so a new level still appears, only untranslated.
QString level_text(const std::string& level) {
    if (level == "high") return pair_text("عالي", "High");
    if (level == "medium") return pair_text("متوسط", "Medium");
    if (level == "low") return pair_text("منخفض", "Low");
    return qs(level);
}

QColor level_colour(const std::string& level) {
    const ThemeColours& colours = theme_colours();
    if (level == "high") return colours.danger;
    if (level == "medium") return colours.warning;
    if (level == "low") return colours.success;
    return colours.muted_text;
}

// Expects the raw stored word in each cell, so it runs once per fill. On a second pass a cell
// would read "High", match no level, turn muted and overwrite the word kept under UserRole + 1.
void colour_levels(QTableWidget* table, int column) {
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* item = table->item(row, column);
        if (!item) continue;
        std::string level = utf8(item->text());
        item->setData(Qt::UserRole + 1, item->text());  // the stored word, for tests and exports alike
        item->setText(level_text(level));
        item->setForeground(level_colour(level));
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
    }
}

ReportExport table_export(const QTableWidget* table, const QString& title) {
    ReportExport out{Json::array(), Json::array(), utf8(title)};
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* header = table->horizontalHeaderItem(c);
        // A column without a header is named by its position, counted from 1.
        out.columns.push_back(utf8(header ? header->text() : QString::number(c + 1)));
    }
    for (int r = 0; r < table->rowCount(); ++r) {
        // A missing item becomes an empty string, so each row has as many cells as there are
        // columns and the values stay under their headers.
        Json cells = Json::array();
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* item = table->item(r, c);
            cells.push_back(utf8(item ? item->text() : QString()));
        }
        out.rows.push_back(cells);
    }
    return out;
}

TopRow add_top_row(BackofficeScreen* screen, i18n::TextBindings& texts, const char* name_prefix, int default_days, std::function<void()> refresh,
                   QTabWidget* tabs, const std::string& section,
                   const std::function<QString(const QString&)>* choose_path) {
    TopRow top;
    top.row = new QHBoxLayout;
    auto* caption = new QLabel(screen);
    bind_pair(texts, caption, "text", "الفترة (أيام):", "Period (days):");
    top.row->addWidget(caption);
    top.days = new QSpinBox(screen);
    top.days->setObjectName(QString(name_prefix) + "_days");
    // The range comes before the value because QSpinBox clamps a value to the range in force,
    // which starts as 0 to 99.
    top.days->setRange(7, 365);
    top.days->setValue(default_days);
    top.row->addWidget(top.days);
    const std::string prefix = name_prefix;
    auto button = [&](const char* suffix, const char* arabic, const char* english, const char* variant) {
        auto* made = new QPushButton(screen);
        bind_pair(texts, made, "text", arabic, english);
        made->setObjectName(QString::fromStdString(prefix + suffix));
        set_variant(made, variant);
        top.row->addWidget(made);
        return made;
    };
    QPushButton* reload = button("_refresh", "تحديث البيانات", "Refresh", "primary");
    top.row->addStretch();
    QPushButton* pdf = button("_export_pdf", "تصدير PDF", "Export PDF", "plain");
    QPushButton* excel = button("_export_excel", "تصدير Excel", "Export Excel", "plain");
    QObject::connect(reload, &QPushButton::clicked, screen, [refresh] { refresh(); });
    // Captured by value, since the handler outlives this call. The chooser is read through its
    // pointer at each click, so one assigned after construction still counts; an empty one falls
    // back to the save dialog.
    auto start_export = [screen, tabs, section, choose_path](bool as_pdf) {
        QWidget* page = tabs->currentWidget();
        auto* table = page ? page->findChild<QTableWidget*>() : nullptr;
        if (!table) return;
        std::function<QString(const QString&)> chooser;
        if (choose_path && *choose_path) chooser = *choose_path;
        else chooser = [screen](const QString& proposed) { return ask_save_path(screen, proposed); };
        export_report(screen, section, as_pdf, table_export(table, tabs->tabText(tabs->currentIndex())), chooser);
    };
    QObject::connect(pdf, &QPushButton::clicked, screen, [start_export] { start_export(true); });
    QObject::connect(excel, &QPushButton::clicked, screen, [start_export] { start_export(false); });
    return top;
}

}  // namespace orvessa::ui::insights
