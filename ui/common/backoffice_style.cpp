// Filled from the theme's named colours, so a change of theme reaches these screens too.
#include "ui/common/backoffice_style.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

// Fills a second style sheet, kept apart from the application one, that uses numbered placeholders
// instead of @names. The colours are matched to %1 to %13 by position, so %3 is the border colour
// wherever it stands. A new rule can reuse a number, but a new colour needs the next number and a
// new last argument.
QString backoffice_style_sheet() {
    const ThemeColours& c = theme_colours();
    static const QString kRules = QStringLiteral(R"(
QLabel#screen_title { font-size: 20px; font-weight: bold; color: %1; padding: 4px 0; }
QLabel#section_title { font-size: 15px; font-weight: bold; color: %1; padding: 6px 0 2px 0; }
QFrame[variant="card"] { background: %2; border: 1px solid %3; border-radius: 10px; }
QTableView, QTableWidget { background: %2; border: 1px solid %3; border-radius: 8px; gridline-color: %3;
    selection-background-color: %4; selection-color: %5; }
QHeaderView::section { background: %6; color: %7; border: none; border-bottom: 1px solid %3; padding: 6px; font-weight: bold; }
QLabel[variant="figure"] { font-size: 18px; font-weight: bold; color: %1; }
QLabel[variant="caption"] { color: %8; }
QPushButton[variant="danger"] { background: %9; color: %11; border: none; border-radius: 8px; padding: 8px 16px; }
QPushButton[variant="danger"]:disabled { background: %3; }
QProgressBar#busy_indicator { border: none; background: %6; }
QProgressBar#busy_indicator::chunk { background: %10; }
QLabel[variant="badge_info"], QLabel[variant="badge_purple"], QLabel[variant="badge_muted"],
QLabel[variant="badge_neutral"] { color: %11; border-radius: 10px; padding: 2px 10px; font-weight: bold; }
QLabel[variant="badge_info"] { background: %12; }
QLabel[variant="badge_purple"] { background: #6a1b9a; }
QLabel[variant="badge_muted"] { background: %13; }
QLabel[variant="badge_neutral"] { background: %8; }
)");
    // All colours go into one arg() call, which replaces in a single pass and pairs the lowest
    // number with the first argument. If each use of %4 were removed, %5 would receive
    // accent_wash, so a number and its argument must go together. name() writes #rrggbb, without
    // alpha.
    return kRules.arg(c.brand_dark.name(), c.card.name(), c.border.name(), c.accent_wash.name(), c.accent_text.name(),
                      c.panel.name(), c.body_text.name(), c.muted_text.name(), c.danger.name(), c.accent.name(), c.on_accent.name(),
                      c.info.name(), c.slate_text.name());
}

// Puts the error line above the buttons and makes the dialog the parent of both, so the returned
// pointers last as long as the dialog does.
DialogFooter add_dialog_footer(QDialog* dialog, QVBoxLayout* layout) {
    auto* error = new QLabel(dialog);
    error->setObjectName("dialog_error");
    error->setWordWrap(true);
    set_variant(error, "error");
    layout->addWidget(error);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* save = buttons->addButton(pair_text("حفظ", "Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName("save_button");
    set_variant(save, "primary");
    buttons->addButton(pair_text("إلغاء", "Cancel"), QDialogButtonBox::RejectRole)->setObjectName("cancel_button");
    // Only Cancel is wired here. Clicking Save leaves the dialog open until the caller acts on it,
    // which lets a refusal show in the error line.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return {error, save};
}

}  // namespace orvessa::ui
