// The cash drawer screen: what the till holds, the cashier's shift, the movements, and the dialogs that move money.
#pragma once
#include <QString>

#include "ui/common/backoffice_screen.hpp"

class QLabel;
class QPushButton;
class QTableWidget;

namespace orvessa::ui {

class CashDialog;

class CashDrawerScreen : public BackofficeScreen {
    Q_OBJECT
public:
    explicit CashDrawerScreen(const ScreenArgs& args);
    void on_reopen() override { load(); }
    void load();

private:
    void show_figures(const Json& results);
    void fill_movements(const Json& movements);
    void open_dialog(CashDialog* dialog, const char* arabic_done, const char* english_done);
    void close_shift();
    void open_voucher(bool receipt);

    QLabel* m_balance;
    QLabel* m_shift_state;
    QPushButton* m_open_shift;
    QPushButton* m_close_shift;
    QPushButton* m_deposit;
    QPushButton* m_withdraw;
    QPushButton* m_expense;
    QPushButton* m_receipt;
    QPushButton* m_payment;
    QTableWidget* m_table;
    Json m_shift;
    Json m_currencies;
    std::string m_currency_code = "ILS";
    QString m_symbol = QStringLiteral("₪");
};

}  // namespace orvessa::ui
