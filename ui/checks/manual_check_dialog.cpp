#include "ui/checks/manual_check_dialog.hpp"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "store/core/clock.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

ManualCheckDialog::ManualCheckDialog(bool incoming, const std::string& currency, QWidget* parent)
    : QDialog(parent), m_incoming(incoming) {
    setObjectName("manual_check_dialog");
    setWindowTitle(pair_text("إضافة شيك جديد", "Add a new check"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    auto field = [&](const char* name, const QString& label) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        form->addRow(label, edit);
        return edit;
    };
    m_number = field("check_number", pair_text("رقم الشيك", "Check number"));
    m_bank = field("check_bank", pair_text("اسم البنك", "Bank name"));
    m_branch = field("check_branch", pair_text("الفرع", "Branch"));
    m_amount = field("check_amount", pair_text("المبلغ", "Amount") + " (" + qs(currency) + ")");
    m_due = field("check_due_date", pair_text("تاريخ الاستحقاق (YYYY-MM-DD)", "Due date (YYYY-MM-DD)"));
    m_due->setText(qs(today()));
    m_party = field("check_party", incoming ? pair_text("اسم الساحب", "Drawer's name")
                                            : pair_text("اسم المستفيد", "Payee's name"));
    layout->addLayout(form);
    m_error = new QLabel(this);
    m_error->setObjectName("manual_check_error");
    m_error->setWordWrap(true);
    set_variant(m_error, "error");
    m_error->setVisible(false);
    layout->addWidget(m_error);
    auto* save_button = new QPushButton(pair_text("حفظ الشيك", "Save check"), this);
    save_button->setObjectName("check_save");
    set_variant(save_button, "primary");
    layout->addWidget(save_button);
    connect(save_button, &QPushButton::clicked, this, &ManualCheckDialog::save);
}

ManualCheckInput ManualCheckDialog::input() const {
    return {utf8(m_number->text()), utf8(m_bank->text()), utf8(m_branch->text()), utf8(m_amount->text()),
            utf8(m_due->text()),    utf8(m_party->text()), m_incoming};
}

void ManualCheckDialog::save() {
    std::optional<ManualCheckProblem> problem = manual_check_problem(input());
    if (!problem) {
        accept();
        return;
    }
    switch (*problem) {
        case ManualCheckProblem::MissingFields:
            m_error->setText(pair_text("يرجى ملء الحقول الأساسية", "Please fill in the required fields"));
            break;
        case ManualCheckProblem::BadAmount:
            m_error->setText(pair_text("يرجى إدخال مبلغ صحيح", "Please enter a valid amount"));
            break;
        case ManualCheckProblem::BadDate:
            m_error->setText(pair_text("تاريخ الاستحقاق غير صالح (YYYY-MM-DD)", "The due date is not valid (YYYY-MM-DD)"));
            break;
    }
    m_error->setVisible(true);
}

}  // namespace orvessa::ui
