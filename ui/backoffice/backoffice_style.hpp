// The back-office screens' own looks (cards, tables, titles), in the program theme's colours.
#pragma once
#include <QString>

namespace orvessa::ui {

QString backoffice_style_sheet();

}  // namespace orvessa::ui
