// The shared frame of the cash drawer dialogs.
#include "ui/cash_drawer/cash_dialog.hpp"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/common/backoffice_style.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

std::optional<double> typed_amount(const QString& text) {
    QString digits;
    for (QChar c : text.trimmed()) {
        int arabic = c.unicode() - 0x0660;  // ٠..٩ typed on an Arabic keyboard
        if (arabic >= 0 && arabic <= 9) {
            digits += QChar('0' + arabic);
        } else {
            digits += c == QChar(0x066B) ? QChar('.') : c;
        }
    }
    bool ok = false;
    double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

CashDialog::CashDialog(BackofficeScreen* screen, const char* object_name, const char* arabic_title,
                       const char* english_title)
    : QDialog(screen), m_screen(screen) {
    setObjectName(object_name);
    setWindowTitle(pair_text(arabic_title, english_title));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(pair_text(arabic_title, english_title), this);
    title->setObjectName("screen_title");
    layout->addWidget(title);
    m_form = new QFormLayout;
    layout->addLayout(m_form);
    DialogFooter footer = add_dialog_footer(this, layout);
    m_error = footer.error;
    m_save = footer.save;
    connect(m_save, &QPushButton::clicked, this, &CashDialog::save);
}

void CashDialog::add_row(const char* arabic, const char* english, QWidget* field) {
    m_form->addRow(pair_text(arabic, english), field);
}

QLineEdit* CashDialog::add_amount(const char* name, const char* arabic, const char* english, const QString& initial) {
    auto* field = add_text(name, arabic, english);
    field->setText(initial);
    field->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return field;
}

QLineEdit* CashDialog::add_text(const char* name, const char* arabic, const char* english) {
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    add_row(arabic, english, field);
    return field;
}

void CashDialog::refuse(const char* arabic, const char* english) { m_error->setText(pair_text(arabic, english)); }

void CashDialog::save() {
    std::optional<StoreCall> call = request();
    if (!call) return;
    m_error->clear();
    m_save->setEnabled(false);
    QPointer<CashDialog> self(this);
    m_screen->run_calls(
        {std::move(*call)},
        [self](const Json& results) {
            if (!self) return;
            self->m_result = results[0];
            emit self->saved();
            self->accept();
        },
        [self](const QString& message) {
            if (!self) return;
            self->m_save->setEnabled(true);
            self->m_error->setText(message);
        });
}

}  // namespace orvessa::ui
