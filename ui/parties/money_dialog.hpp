// Money moved on a party's account: collecting from a customer, paying a supplier, or a debt or due added
// by hand. The amount, its currency (with the rate), and where the money goes (cash, bank, card or a check).
#pragma once
#include <QDialog>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace orvessa::ui {

struct MoneyInput {
    double amount = 0;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
    std::string channel = "cash";
    Json bank_account_id;  // null when none
    std::string check_number;
    std::string check_bank;
    std::string check_due;
    std::string notes;

    // The voucher operation's keyword arguments after the party's own.
    Json voucher_kwargs() const;
};

struct MoneyChannel {
    std::string code;
    std::string arabic;
    std::string english;
};

// The channels a collection offers; a payment to a supplier adds the check.
std::vector<MoneyChannel> collection_channels();
std::vector<MoneyChannel> payment_channels();

class MoneyDialog : public QDialog {
    Q_OBJECT
public:
    // No channels: a debt or due added by hand (amount, currency and notes only).
    MoneyDialog(const QString& title, const QString& balance_line, const Json& currencies,
                const std::string& default_currency, std::vector<MoneyChannel> channels, const Json& bank_accounts,
                QWidget* parent = nullptr);

    const MoneyInput& input() const { return m_input; }

    void accept() override;  // refuses an amount of 0 or less, a check without number or bank

private:
    void show_channel_fields();

    MoneyInput m_input;
    Json m_currencies;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_currency = nullptr;
    QComboBox* m_channel = nullptr;
    QComboBox* m_bank_account = nullptr;
    QWidget* m_bank_row = nullptr;
    QWidget* m_check_rows = nullptr;
    QLineEdit* m_check_number = nullptr;
    QLineEdit* m_check_bank = nullptr;
    QLineEdit* m_check_due = nullptr;
    QLineEdit* m_notes = nullptr;
    QLabel* m_message = nullptr;
};

// The rate of `code` among the store's currency rows (1 when unknown).
double currency_rate(const Json& currencies, const std::string& code);

class BackofficeScreen;
// Reads the currencies and the active bank accounts on the screen's worker, then calls `then` with them.
void read_money_lists(BackofficeScreen* screen, std::function<void(const Json& currencies, const Json& bank_accounts)> then);

}  // namespace orvessa::ui
