// The new/edit form of a customer (name, phone, address, preferred currency, credit limit) or a supplier
// (name, phone, address).
#pragma once
#include <QDialog>

#include "store/core/json.hpp"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace orvessa::ui {

class PartyFormDialog : public QDialog {
    Q_OBJECT
public:
    // `row` is the party's stored row when editing (null for a new one); `currencies` the store's currency rows.
    PartyFormDialog(bool customer, const Json& row, const Json& currencies, QWidget* parent = nullptr);

    // The columns as the store's add/update operations take them (keyword arguments).
    Json fields() const;

private:
    bool m_customer;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QComboBox* m_currency = nullptr;
    QDoubleSpinBox* m_credit_limit = nullptr;
};

}  // namespace orvessa::ui
