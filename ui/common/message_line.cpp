/*
 * Shows one message twice, in the screen's own label and in the window's snack bar.
 */
#include "ui/common/message_line.hpp"

#include <QLabel>

#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"

namespace orvessa::ui {

void show_message_line(QLabel* line, const QString& text, SnackKind kind) {
    // Indexed by SnackKind, so the order must match the enum.
    static const char* variants[] = {"success_text", "error", "warning_text", "info_text"};
    line->setText(text);
    set_variant(line, variants[static_cast<int>(kind)]);
    line->show();
    show_snack(line, text, kind);
}

}  // namespace orvessa::ui
