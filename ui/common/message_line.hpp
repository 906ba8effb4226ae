// A screen's own message line, coloured by kind, with the same text in the window's snack bar.
#pragma once
#include <QString>

class QLabel;

namespace orvessa::ui {

enum class SnackKind;

void show_message_line(QLabel* line, const QString& text, SnackKind kind);

}  // namespace orvessa::ui
