// The mixed collection from a customer: cash, card and any number of checks (number, bank, due date, amount),
// optionally against one of the customer's open invoices.
#pragma once
#include <QDialog>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace orvessa::ui {

class MixedCollectionDialog : public QDialog {
    Q_OBJECT
public:
    MixedCollectionDialog(const QString& customer_name, const Json& open_invoices, QWidget* parent = nullptr);

    void add_check_row();
    // The collection's keyword arguments apart from the customer, user, branch and currency.
    const Json& collection() const { return m_collection; }
    void accept() override;  // refuses unreadable amounts and a collection of nothing

private:
    QLineEdit* m_cash = nullptr;
    QLineEdit* m_card = nullptr;
    QTableWidget* m_checks = nullptr;
    QComboBox* m_invoice = nullptr;
    QLineEdit* m_notes = nullptr;
    QLabel* m_message = nullptr;
    Json m_collection;
};

}  // namespace orvessa::ui
