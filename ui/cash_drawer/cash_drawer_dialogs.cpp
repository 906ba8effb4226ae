// The cash drawer's dialogs; each turns its form into one store call as the logged-in user.
#include "ui/cash_drawer/cash_drawer_dialogs.hpp"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <cmath>

#include "ui/common/table_fill.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

namespace {

Json acting_user(const BackofficeScreen* screen) {
    const WindowContext& context = screen->context();
    return context.current_user ? Json(context.current_user->id) : Json(nullptr);
}

QString money(double amount) { return QLocale(QLocale::English).toString(amount, 'f', 2); }

}  // namespace

OpenShiftDialog::OpenShiftDialog(BackofficeScreen* screen)
    : CashDialog(screen, "open_shift_dialog", "فتح وردية جديدة", "Open a new shift") {
    m_opening = add_amount("opening_cash", "النقد الافتتاحي", "Opening cash", "0.00");
}

std::optional<StoreCall> OpenShiftDialog::request() {
    std::optional<double> opening = typed_amount(m_opening->text());
    if (!opening || *opening < 0) {
        refuse("إدخال غير صحيح", "Invalid input");
        return std::nullopt;
    }
    return StoreCall{"open_shift", Json::array({acting_user(screen()), current_branch_id(screen()->context()), *opening}),
                     Json::object()};
}

CloseShiftDialog::CloseShiftDialog(BackofficeScreen* screen, int64_t shift_id, double expected, const QString& symbol)
    : CashDialog(screen, "close_shift_dialog", "إغلاق الوردية", "Close the shift"),
      m_shift_id(shift_id),
      m_expected(expected),
      m_symbol(symbol) {
    auto* expected_label = new QLabel(money(expected) + " " + symbol, this);
    expected_label->setObjectName("expected_cash");
    set_variant(expected_label, "figure");
    add_row("النقد المتوقع", "Expected cash", expected_label);
    m_counted = add_amount("counted_cash", "النقد الفعلي", "Actual cash", money(expected));
    m_difference = new QLabel(this);
    m_difference->setObjectName("cash_difference");
    add_row("الفرق", "Difference", m_difference);
    m_notes = add_text("closing_notes", "ملاحظات الإغلاق", "Closing notes");
    connect(m_counted, &QLineEdit::textChanged, this, &CloseShiftDialog::show_difference);
    show_difference();
}

void CloseShiftDialog::show_difference() {
    std::optional<double> counted = typed_amount(m_counted->text());
    if (!counted) {
        m_difference->clear();
        return;
    }
    double difference = *counted - m_expected;
    const ThemeColours& c = theme_colours();
    QString text = money(std::abs(difference)) + " " + m_symbol;
    if (difference > 0.004) {
        text = pair_text("زيادة ", "Over ") + text;
    } else if (difference < -0.004) {
        text = pair_text("عجز ", "Short ") + text;
    } else {
        text = pair_text("مطابق", "Balanced");
    }
    m_difference->setText(text);
    QColor colour = difference < -0.004 ? c.danger : difference > 0.004 ? c.warning : c.success;
    m_difference->setStyleSheet(QString("color: %1; font-weight: bold;").arg(colour.name()));
}

std::optional<StoreCall> CloseShiftDialog::request() {
    std::optional<double> counted = typed_amount(m_counted->text());
    if (!counted || *counted < 0) {
        refuse("إدخال غير صحيح", "Invalid input");
        return std::nullopt;
    }
    Json notes = m_notes->text().trimmed().isEmpty() ? Json(nullptr) : Json(utf8(m_notes->text().trimmed()));
    return StoreCall{"close_shift", Json::array({m_shift_id, *counted, notes}), Json::object()};
}

DrawerMovementDialog::DrawerMovementDialog(BackofficeScreen* screen, bool deposit, const Json& currencies,
                                           const std::string& default_code)
    : CashDialog(screen, deposit ? "deposit_dialog" : "withdraw_dialog",
                 deposit ? "إيداع مبلغ في الدرج" : "سحب مبلغ من الدرج",
                 deposit ? "Deposit into the drawer" : "Withdraw from the drawer"),
      m_deposit(deposit),
      m_currencies(currencies.is_array() ? currencies : Json::array()) {
    m_currency = new QComboBox(this);
    m_currency->setObjectName("movement_currency");
    for (const Json& currency : m_currencies) m_currency->addItem(qs(currency.value("code", "")));
    if (m_currency->count() == 0) m_currency->addItem(qs(default_code));
    m_currency->setCurrentText(qs(default_code));
    add_row("العملة", "Currency", m_currency);
    m_amount = add_amount("movement_amount", "المبلغ", "Amount");
    m_note = add_text("movement_note", "ملاحظة / سبب الحركة", "Note / reason");
}

std::optional<StoreCall> DrawerMovementDialog::request() {
    std::optional<double> amount = typed_amount(m_amount->text());
    if (!amount || *amount <= 0) {
        refuse("يرجى إدخال مبلغ صحيح", "Please enter a valid amount");
        return std::nullopt;
    }
    std::string code = utf8(m_currency->currentText());
    double rate = 1.0;
    for (const Json& currency : m_currencies)
        if (currency.value("code", "") == code && currency["exchange_rate"].is_number() &&
            currency["exchange_rate"].get<double>() > 0)
            rate = currency["exchange_rate"].get<double>();
    Json note = m_note->text().trimmed().isEmpty() ? Json(nullptr) : Json(utf8(m_note->text().trimmed()));
    return StoreCall{"add_drawer_transaction",
                     Json::array({acting_user(screen()), current_branch_id(screen()->context()),
                                  m_deposit ? "pay_in" : "pay_out", m_deposit ? *amount : -*amount, nullptr, nullptr,
                                  note, code, rate}),
                     Json::object()};
}

ExpenseDialog::ExpenseDialog(BackofficeScreen* screen)
    : CashDialog(screen, "expense_dialog", "تسجيل مصروف", "Record an expense") {
    m_category = new QComboBox(this);
    m_category->setObjectName("expense_category");
    m_category->setEditable(true);
    for (const char* category : {"إيجار", "كهرباء", "مياه", "رواتب", "نقل", "صيانة", "ضيافة", "أخرى"})
        m_category->addItem(qs(category));
    m_category->setCurrentIndex(-1);
    add_row("الفئة", "Category", m_category);
    m_amount = add_amount("expense_amount", "المبلغ", "Amount");
    m_description = add_text("expense_description", "الوصف", "Description");
}

std::optional<StoreCall> ExpenseDialog::request() {
    if (m_category->currentText().trimmed().isEmpty()) {
        refuse("يرجى إدخال فئة المصروف", "Please enter the expense category");
        return std::nullopt;
    }
    std::optional<double> amount = typed_amount(m_amount->text());
    if (!amount || *amount <= 0) {
        refuse("يرجى إدخال مبلغ صحيح", "Please enter a valid amount");
        return std::nullopt;
    }
    return StoreCall{"create_expense",
                     Json::array({utf8(m_category->currentText().trimmed()), *amount,
                                  utf8(m_description->text().trimmed()), acting_user(screen()),
                                  current_branch_id(screen()->context())}),
                     Json::object()};
}

VoucherDialog::VoucherDialog(BackofficeScreen* screen, bool receipt, const Json& parties)
    : CashDialog(screen, receipt ? "receipt_voucher_dialog" : "payment_voucher_dialog",
                 receipt ? "سند قبض من عميل" : "سند صرف لمورد",
                 receipt ? "Receipt voucher from a customer" : "Payment voucher to a supplier"),
      m_receipt(receipt) {
    m_party = new QComboBox(this);
    m_party->setObjectName("voucher_party");
    fill_combo(m_party, parties, "name");
    add_row(receipt ? "العميل" : "المورد", receipt ? "Customer" : "Supplier", m_party);
    m_amount = add_amount("voucher_amount", "المبلغ", "Amount");
    m_channel = new QComboBox(this);
    m_channel->setObjectName("voucher_channel");
    const char* const channels[][3] = {{"cash", "نقداً", "Cash"}, {"bank", "تحويل بنكي", "Bank transfer"},
                                       {"card", "بطاقة", "Card"}, {"check", "شيك", "Check"}};
    for (const auto& channel : channels) m_channel->addItem(pair_text(channel[1], channel[2]), QString(channel[0]));
    add_row("طريقة الدفع", "Paid by", m_channel);
    m_check_number = add_text("check_number", "رقم الشيك", "Check number");
    m_check_bank = add_text("check_bank", "البنك", "Bank");
    m_check_due = add_text("check_due_date", "تاريخ الاستحقاق (YYYY-MM-DD)", "Due date (YYYY-MM-DD)");
    m_check_due->setText(QDate::currentDate().toString("yyyy-MM-dd"));
    m_notes = add_text("voucher_notes", "ملاحظات", "Notes");
    connect(m_channel, &QComboBox::currentIndexChanged, this, &VoucherDialog::show_check_fields);
    show_check_fields();
}

void VoucherDialog::show_check_fields() {
    bool by_check = m_channel->currentData().toString() == "check";
    for (QLineEdit* field : {m_check_number, m_check_bank, m_check_due}) form()->setRowVisible(field, by_check);
}

std::optional<StoreCall> VoucherDialog::request() {
    int64_t party = combo_id(m_party);
    if (party == 0) {
        refuse(m_receipt ? "يرجى اختيار العميل" : "يرجى اختيار المورد",
               m_receipt ? "Please choose the customer" : "Please choose the supplier");
        return std::nullopt;
    }
    std::optional<double> amount = typed_amount(m_amount->text());
    if (!amount || *amount <= 0) {
        refuse("يرجى إدخال مبلغ صحيح", "Please enter a valid amount");
        return std::nullopt;
    }
    Json kwargs = {{m_receipt ? "customer_id" : "supplier_id", party},
                   {"amount", *amount},
                   {"user_id", acting_user(screen())},
                   {"branch_id", current_branch_id(screen()->context())},
                   {"payment_channel", utf8(m_channel->currentData().toString())}};
    if (!m_notes->text().trimmed().isEmpty()) kwargs["notes"] = utf8(m_notes->text().trimmed());
    if (m_channel->currentData().toString() == "check") {
        kwargs["check_number"] = utf8(m_check_number->text().trimmed());
        kwargs["check_bank_name"] = utf8(m_check_bank->text().trimmed());
        kwargs["check_due_date"] = utf8(m_check_due->text().trimmed());
    }
    return StoreCall{m_receipt ? "create_receipt_voucher" : "create_payment_voucher", Json::array(), kwargs};
}

}  // namespace orvessa::ui
