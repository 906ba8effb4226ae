/*
 * Asks a yes/no question without blocking: the callback waits in the box's finished handler until
 * the user has answered.
 */
#include "ui/common/confirm_question.hpp"

#include <QMessageBox>
#include <QPushButton>

#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

void ask_to_confirm(QWidget* parent, const QString& question, std::function<void()> accepted) {
    auto* box = new QMessageBox(QMessageBox::Warning, pair_text("تأكيد", "Confirm"), question, QMessageBox::NoButton, parent);
    box->setObjectName("confirm_question");
    // open() returns before the answer, so the box frees itself on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setLayoutDirection(parent ? parent->layoutDirection() : Qt::RightToLeft);
    QPushButton* yes = box->addButton(pair_text("نعم", "Yes"), QMessageBox::YesRole);
    yes->setObjectName("confirm_yes");
    QPushButton* no = box->addButton(pair_text("لا", "No"), QMessageBox::NoRole);
    no->setObjectName("confirm_no");
    box->setDefaultButton(no);
    // Escape and closing the window count as No.
    box->setEscapeButton(no);
    QObject::connect(box, &QMessageBox::finished, box, [box, yes, accepted = std::move(accepted)] {
        // Custom buttons give no standard result code, so the clicked button decides.
        if (box->clickedButton() == yes && accepted) accepted();
    });
    box->open();
}

}  // namespace orvessa::ui
