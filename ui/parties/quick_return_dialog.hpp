// The quick return from the customers screen: one of the customer's invoices, a return quantity for each of
// its lines (capped at what is left to return), credited to the customer's account through the store.
#pragma once
#include <QDialog>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

class QComboBox;
class QLabel;
class QTableWidget;

namespace orvessa::ui {

class BackofficeScreen;

class QuickReturnDialog : public QDialog {
    Q_OBJECT
public:
    // `invoices`: the customer's sales as {id, number}.
    QuickReturnDialog(BackofficeScreen* screen, const Json& customer, const Json& invoices);

    void load_invoice();
    void save();

signals:
    void returned(const QString& number);

private:
    BackofficeScreen* m_screen;
    Json m_customer;
    Json m_invoice;
    Json m_lines = Json::array();  // the invoice's lines with what is left of each
    QComboBox* m_invoices = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_message = nullptr;
};

// The customer's sales among their ledger movements, newest first: {id, number}.
Json invoices_in_activity(const Json& activity);

}  // namespace orvessa::ui
