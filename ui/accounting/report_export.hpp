// Exporting a report screen's table: the proposed file name, the save dialog, the export engine on a worker
// and the snack bars of the outcome.
#pragma once
#include <QString>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>  // ReportExport holds its rows by value

#include "store/core/json.hpp"

namespace orvessa::ui {

class BackofficeScreen;

// What goes to the export engine: the rows (lists of cells), their column titles and the title.
struct ReportExport {
    Json rows;
    Json columns;
    std::string title;
};

// "Trial Balance_20260315.pdf": the section key with blanks for underscores, each word capitalised.
QString proposed_report_file_name(const std::string& section, bool as_pdf);

// Asks where to save (through `choose_path`, a save dialog unless a test gives another), then exports on a
// worker. The screen's property "last_export" holds the written path afterwards (empty after a failure).
void export_report(BackofficeScreen* screen, const std::string& section, bool as_pdf, ReportExport report,
                   const std::function<QString(const QString& proposed)>& choose_path);

// The save dialog.
QString ask_save_path(BackofficeScreen* screen, const QString& proposed);

}  // namespace orvessa::ui
