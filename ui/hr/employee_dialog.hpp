// The add and edit form of an employee: Enter moves to the next field and saves from the last one.
#pragma once
#include <QDialog>
#include <vector>

#include "store/core/json.hpp"

class QLineEdit;

namespace orvessa::ui::hr {

class EmployeeDialog : public QDialog {
    Q_OBJECT
public:
    // `employee` is the row to edit, or null for a new employee.
    EmployeeDialog(QWidget* parent, const Json& employee);
    // The fields as the store's add_employee / update_employee take them.
    Json fields() const;

private:
    void try_save();

    QLineEdit* m_name;
    QLineEdit* m_phone;
    QLineEdit* m_biometric_id;
    QLineEdit* m_position;
    QLineEdit* m_salary;
    QLineEdit* m_check_in;
    QLineEdit* m_check_out;
    QLineEdit* m_hours;
};

}  // namespace orvessa::ui::hr
