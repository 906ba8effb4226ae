#include "ui/hr/employee_dialog.hpp"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "ui/common/backoffice_style.hpp"
#include "ui/hr/hr_widgets.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::hr {

namespace {

QLineEdit* field(QWidget* parent, const char* name, const std::string& value) {
    auto* edit = new QLineEdit(qs(value), parent);
    edit->setObjectName(name);
    return edit;
}

std::string stored_or(const Json& row, const char* key, const std::string& fallback) {
    std::string text = row.is_null() ? "" : text_of(row, key);
    return text.empty() ? fallback : text;
}

std::string number_text(const Json& row, const char* key, const std::string& fallback) {
    if (row.is_null() || !row.contains(key) || !row[key].is_number()) return fallback;
    return utf8(QString::number(row[key].get<double>(), 'g', 12));
}

}  // namespace

EmployeeDialog::EmployeeDialog(QWidget* parent, const Json& employee) : QDialog(parent) {
    setObjectName("employee_dialog");
    setWindowTitle(employee.is_null() ? pair_text("إضافة موظف", "Add employee") : pair_text("تعديل موظف", "Edit employee"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = field(this, "employee_name", stored_or(employee, "name", ""));
    m_phone = field(this, "employee_phone", stored_or(employee, "phone", ""));
    m_biometric_id = field(this, "employee_biometric_id", stored_or(employee, "biometric_id", ""));
    m_biometric_id->setPlaceholderText(pair_text("رقم الموظف على جهاز البصمة", "The employee's number on the fingerprint terminal"));
    m_position = field(this, "employee_position", stored_or(employee, "position", ""));
    m_salary = field(this, "employee_salary", number_text(employee, "salary", "0"));
    m_check_in = field(this, "employee_check_in", stored_or(employee, "expected_check_in", "08:00"));
    m_check_out = field(this, "employee_check_out", stored_or(employee, "expected_check_out", "16:00"));
    m_hours = field(this, "employee_hours", number_text(employee, "work_hours_per_day", "8"));
    for (QLineEdit* number : {m_salary, m_hours}) {
        auto* validator = new QDoubleValidator(0, 1e9, 2, number);
        validator->setLocale(QLocale(QLocale::English));
        number->setValidator(validator);
    }
    form->addRow(pair_text("الاسم", "Name"), m_name);
    form->addRow(pair_text("الهاتف", "Phone"), m_phone);
    form->addRow(pair_text("رقم البصمة", "Biometric ID"), m_biometric_id);
    form->addRow(pair_text("المسمى الوظيفي", "Position"), m_position);
    form->addRow(pair_text("الراتب الأساسي", "Basic salary"), m_salary);
    form->addRow(pair_text("موعد الحضور المتوقع", "Expected check-in"), m_check_in);
    form->addRow(pair_text("موعد الانصراف المتوقع", "Expected check-out"), m_check_out);
    form->addRow(pair_text("ساعات العمل اليومية", "Daily work hours"), m_hours);
    layout->addLayout(form);
    DialogFooter footer = add_dialog_footer(this, layout);
    // Enter belongs to the fields here: no button may take it as the dialog's default.
    for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
    connect(footer.save, &QPushButton::clicked, this, &EmployeeDialog::try_save);

    // Enter walks the form and saves from its last field.
    const std::vector<QLineEdit*> order = {m_name, m_phone, m_biometric_id, m_position, m_salary, m_check_in, m_check_out, m_hours};
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        QLineEdit* next = order[i + 1];
        connect(order[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
    connect(m_hours, &QLineEdit::returnPressed, this, &EmployeeDialog::try_save);
}

void EmployeeDialog::try_save() {
    if (m_name->text().trimmed().isEmpty()) return;  // nothing to save without a name
    accept();
}

Json EmployeeDialog::fields() const {
    auto optional_text = [](const QLineEdit* edit) {
        QString text = edit->text().trimmed();
        return text.isEmpty() ? Json(nullptr) : Json(utf8(text));
    };
    return {{"name", utf8(m_name->text().trimmed())},
            {"phone", optional_text(m_phone)},
            {"biometric_id", optional_text(m_biometric_id)},
            {"position", optional_text(m_position)},
            {"salary", QLocale(QLocale::English).toDouble(m_salary->text())},
            {"expected_check_in", utf8(m_check_in->text().trimmed())},
            {"expected_check_out", utf8(m_check_out->text().trimmed())},
            {"work_hours_per_day", QLocale(QLocale::English).toDouble(m_hours->text())}};
}

}  // namespace orvessa::ui::hr
