/*
 * Builds two modal forms whose save button runs an overridden accept(), which closes the form only
 * when its required fields are filled. The caller fills a form through its constructor, waits for
 * the accepted signal, then reads the result from serials() or check() while the dialog still
 * exists.
 */
#include "ui/purchases/purchase_dialogs.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "store/core/clock.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// The dialog owns the button box. `QDialog::accept` is virtual, so the save button reaches the
// override of the dialog passed in, and its checks run before anything closes.
QDialogButtonBox* save_and_cancel(QDialog* dialog, const char* save_name) {
    auto* buttons = new QDialogButtonBox(dialog);
    auto* save = buttons->addButton(pair_text("حفظ", "Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(save_name);
    set_variant(save, "primary");
    buttons->addButton(pair_text("إلغاء", "Cancel"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

SerialsDialog::SerialsDialog(const std::string& product_name, int pieces, const std::vector<std::string>& entered,
                             QWidget* parent)
    : QDialog(parent) {
    setObjectName("serials_dialog");
    setWindowTitle(pair_text("إدخال الأرقام التسلسلية - ", "Serial numbers - ") + qs(product_name));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(pair_text("المطلوب: ", "Required: ") + QString::number(pieces) +
                                     pair_text(" أرقام", " numbers"),
                                 this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* fields = new QWidget(scroll);
    auto* form = new QFormLayout(fields);
    // Serials entered earlier fill the first fields in order. With 5 pieces and 3 known serials,
    // the last two fields start blank; serials beyond `pieces` get no field and so are not in the
    // result.
    for (int i = 0; i < pieces; ++i) {
        auto* field = new QLineEdit(i < static_cast<int>(entered.size()) ? qs(entered[static_cast<size_t>(i)]) : QString(), fields);
        field->setObjectName("serial_field");
        form->addRow(pair_text("الرقم التسلسلي ", "Serial ") + QString::number(i + 1), field);
        m_fields.push_back(field);
    }
    scroll->setWidget(fields);
    layout->addWidget(scroll, 1);
    m_message = new QLabel(this);
    m_message->setObjectName("serials_message");
    set_variant(m_message, "warning_text");
    m_message->hide();
    layout->addWidget(m_message);
    layout->addWidget(save_and_cancel(this, "serials_save"));
    resize(420, 420);
}

// Blank or space-only fields are not collected, so fewer serials than fields means one is missing:
// 2 filled of 3 keeps the dialog open with the message. With no fields at all it accepts an empty
// list.
void SerialsDialog::accept() {
    std::vector<std::string> serials;
    for (QLineEdit* field : m_fields)
        if (!field->text().trimmed().isEmpty()) serials.push_back(utf8(field->text().trimmed()));
    if (serials.size() < m_fields.size()) {
        m_message->setText(pair_text("⚠️ يرجى إدخال جميع الأرقام التسلسلية (", "⚠️ Please enter every serial number (") +
                           QString::number(m_fields.size()) + ")");
        m_message->show();
        return;
    }
    // Stored only after the check, so serials() stays empty until the dialog is accepted.
    m_serials = std::move(serials);
    QDialog::accept();
}

OutgoingCheckDialog::OutgoingCheckDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("outgoing_check_dialog");
    setWindowTitle(pair_text("بيانات الشيك الصادر", "Outgoing check"));
    auto* form = new QFormLayout(this);
    m_number = new QLineEdit(this);
    m_number->setObjectName("check_number");
    m_bank = new QLineEdit(this);
    m_bank->setObjectName("check_bank");
    m_due = new QLineEdit(qs(today()), this);
    m_due->setObjectName("check_due");
    form->addRow(pair_text("رقم الشيك", "Check number"), m_number);
    form->addRow(pair_text("اسم البنك", "Bank"), m_bank);
    form->addRow(pair_text("تاريخ الاستحقاق (YYYY-MM-DD)", "Due date (YYYY-MM-DD)"), m_due);
    form->addRow(save_and_cancel(this, "check_save"));
}

OutgoingCheck OutgoingCheckDialog::check() const {
    // The values follow the member order of OutgoingCheck; swapping two would still compile, since
    // all are strings.
    return {utf8(m_number->text().trimmed()), utf8(m_bank->text().trimmed()), utf8(m_due->text().trimmed())};
}

void OutgoingCheckDialog::accept() {
    // Returning without the base call keeps the dialog open and emits no accepted signal.
    if (m_number->text().trimmed().isEmpty() || m_bank->text().trimmed().isEmpty()) return;
    QDialog::accept();
}

}  // namespace orvessa::ui
