// What the two insight screens share: severity and risk words with their colours, a table's rows for the export
// engine, and the screens' common top row (period, refresh, export).
#pragma once
#include <QColor>
#include <QString>
#include <functional>
#include <string>

#include "ui/accounting/report_export.hpp"

class QHBoxLayout;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace orvessa::i18n {
class TextBindings;
}

namespace orvessa::ui {

class BackofficeScreen;

namespace insights {

// "high", "medium", "low" (a severity, a risk or a priority) in the current language, and its colour.
QString level_text(const std::string& level);
QColor level_colour(const std::string& level);
// Rewords and colours the cells of `column` that hold a level.
void colour_levels(QTableWidget* table, int column);

// The table's shown rows and headers, titled, for the export engine.
ReportExport table_export(const QTableWidget* table, const QString& title);

// The top row: "Period (days)", refresh, export PDF and Excel. Export takes the current tab's table and title.
struct TopRow {
    QSpinBox* days = nullptr;
    QHBoxLayout* row = nullptr;
};
TopRow add_top_row(BackofficeScreen* screen, i18n::TextBindings& texts, const char* name_prefix, int default_days, std::function<void()> refresh,
                   QTabWidget* tabs, const std::string& section,
                   const std::function<QString(const QString&)>* choose_path);

}  // namespace insights
}  // namespace orvessa::ui
