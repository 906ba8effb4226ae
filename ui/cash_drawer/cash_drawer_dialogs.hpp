// The cash drawer's dialogs: opening and closing a shift, a deposit or a withdrawal, an expense, a voucher.
#pragma once
#include <string>

#include "ui/cash_drawer/cash_dialog.hpp"

class QComboBox;
class QLabel;
class QLineEdit;

namespace orvessa::ui {

class OpenShiftDialog : public CashDialog {
    Q_OBJECT
public:
    explicit OpenShiftDialog(BackofficeScreen* screen);

protected:
    std::optional<StoreCall> request() override;

private:
    QLineEdit* m_opening;
};

// Shows what the shift should hold, takes the counted cash and shows the over or short as it is typed.
class CloseShiftDialog : public CashDialog {
    Q_OBJECT
public:
    CloseShiftDialog(BackofficeScreen* screen, int64_t shift_id, double expected, const QString& symbol);

protected:
    std::optional<StoreCall> request() override;

private:
    void show_difference();

    int64_t m_shift_id;
    double m_expected;
    QString m_symbol;
    QLineEdit* m_counted;
    QLineEdit* m_notes;
    QLabel* m_difference;
};

// A manual deposit (pay_in) or withdrawal (pay_out) in one of the active currencies.
class DrawerMovementDialog : public CashDialog {
    Q_OBJECT
public:
    DrawerMovementDialog(BackofficeScreen* screen, bool deposit, const Json& currencies, const std::string& default_code);

protected:
    std::optional<StoreCall> request() override;

private:
    bool m_deposit;
    Json m_currencies;
    QComboBox* m_currency;
    QLineEdit* m_amount;
    QLineEdit* m_note;
};

class ExpenseDialog : public CashDialog {
    Q_OBJECT
public:
    explicit ExpenseDialog(BackofficeScreen* screen);

protected:
    std::optional<StoreCall> request() override;

private:
    QComboBox* m_category;
    QLineEdit* m_amount;
    QLineEdit* m_description;
};

// A receipt from a customer or a payment to a supplier, in cash, by bank, card or check.
class VoucherDialog : public CashDialog {
    Q_OBJECT
public:
    VoucherDialog(BackofficeScreen* screen, bool receipt, const Json& parties);

protected:
    std::optional<StoreCall> request() override;

private:
    void show_check_fields();

    bool m_receipt;
    QComboBox* m_party;
    QLineEdit* m_amount;
    QComboBox* m_channel;
    QLineEdit* m_check_number;
    QLineEdit* m_check_bank;
    QLineEdit* m_check_due;
    QLineEdit* m_notes;
};

}  // namespace orvessa::ui
