// The quick mixed payment ("دفع مركب سريع"): cash, card and checks in one currency against the order's total,
// the rest left as the customer's debt; one invoice with its collection.
#pragma once
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>  // Terms holds its arguments by value

#include "store/core/json.hpp"
#include "ui/pos/checkout/payment_currencies.hpp"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvessa::ui {

class BackofficeScreen;

class QuickMixedPayment : public QDialog {
    Q_OBJECT
public:
    struct Terms {
        Json arguments;          // the invoice's arguments, as cash and credit send them
        Json currencies;         // get_all_currencies
        std::string currency;    // the order's currency
        double rate = 1;         // and its rate
    };
    QuickMixedPayment(BackofficeScreen* screen, Terms terms);

signals:
    void invoice_created(qlonglong invoice_id);

private:
    void add_check_row();
    std::vector<pos::CheckRow> check_rows() const;
    const pos::PaymentCurrency* chosen() const;
    void refresh();
    void apply();
    void fail(const QString& text, const char* variant);

    BackofficeScreen* m_screen;
    Terms m_terms;
    double m_total = 0;
    std::vector<pos::PaymentCurrency> m_offered;
    QComboBox* m_currency = nullptr;
    QLineEdit* m_cash = nullptr;
    QLineEdit* m_card = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_error = nullptr;
    QGridLayout* m_checks = nullptr;
    std::vector<std::array<QLineEdit*, 4>> m_rows;  // number, bank, amount, due date
    QPushButton* m_apply = nullptr;
    bool m_running = false;
};

}  // namespace orvessa::ui
