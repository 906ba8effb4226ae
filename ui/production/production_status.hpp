// A production order's status as the screens show it: its words in the current language and its chip colour.
#pragma once
#include <QColor>
#include <QString>
#include <string>

namespace orvessa::ui::production {

QString status_text(const std::string& status);
QColor status_colour(const std::string& status);

}  // namespace orvessa::ui::production
