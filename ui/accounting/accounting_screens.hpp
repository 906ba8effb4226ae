// The accounting screens: the four statements and the manual journal entry.
#pragma once
#include <QString>
#include <functional>

#include "ui/common/screen.hpp"

namespace orvessa::ui {

Screen* make_financial_reports_view(const ScreenArgs& args);
Screen* make_journal_view(const ScreenArgs& args);
// Replaces a report screen's save dialog (tests, the screenshot tool).
void set_report_path_chooser(Screen* screen, std::function<QString(const QString&)> chooser);

void register_accounting_screens();

}  // namespace orvessa::ui
