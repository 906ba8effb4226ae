// The back-office screens' own looks (cards, tables, titles), in the program theme's colours.
#pragma once
#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvessa::ui {

QString backoffice_style_sheet();

// The foot of an edit dialog: the line where the store's refusal shows, then Save and Cancel (Cancel rejects).
struct DialogFooter {
    QLabel* error;
    QPushButton* save;
};
DialogFooter add_dialog_footer(QDialog* dialog, QVBoxLayout* layout);

}  // namespace orvessa::ui
