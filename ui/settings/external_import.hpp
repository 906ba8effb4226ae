// "Import from another app" on the backup card: the chosen file (a foreign SQLite store, CSV, XLSX or XLS) is
// read here and sent to the store's import, so it works on a LAN client too; the result shows as eleven lines.
#pragma once
#include <QString>
#include <functional>

#include "store/core/json.hpp"

class QBoxLayout;
class QWidget;

namespace orvessa::ui {

class SettingsView;

void add_external_import_button(SettingsView& view, QBoxLayout* row);
// The eleven lines of an import's result in the current language.
QString external_import_summary(const Json& result);
// Where the file comes from: an open dialog unless a test sets another; empty means nothing chosen.
std::function<QString(QWidget* parent)>& external_import_file_chooser();

}  // namespace orvessa::ui
