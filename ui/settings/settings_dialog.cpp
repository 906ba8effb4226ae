// The settings screen's small modal forms.
#include "ui/settings/settings_dialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

// Provides a small modal form: the constructor sets up an empty form layout, add_row fills it, and
// confirmed puts the buttons below and blocks until the user answers. Call confirmed once, after
// the last row, because each call adds another set of buttons.
SettingsDialog::SettingsDialog(QWidget* parent, const char* name, const QString& title) : QDialog(parent) {
    setObjectName(name);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_rows = new QFormLayout();
    layout->addLayout(m_rows);
}

void SettingsDialog::add_row(const QString& label, QWidget* widget) {
    widget->setParent(this);
    // Without a label the widget spans both columns, which suits notes and check boxes.
    if (label.isEmpty())
        m_rows->addRow(widget);
    else
        m_rows->addRow(new QLabel(label, this), widget);
}

bool SettingsDialog::confirmed(const QString& confirm_text) {
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(key_text("cancel"), QDialogButtonBox::RejectRole);
    QPushButton* confirm = buttons->addButton(confirm_text, QDialogButtonBox::AcceptRole);
    confirm->setObjectName("dialog_confirm");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The cast holds because the constructor installs a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addWidget(buttons);
    return exec() == QDialog::Accepted;
}

}  // namespace orvessa::ui
