/*
 * Asks for one amount of money and hands it over as a MoneyInput. read_money_lists fetches the
 * currencies and bank accounts the dialog needs, the constructor fills the choices from them, and
 * accept() copies the fields into m_input together with the rate of the chosen currency. The
 * channel codes tie the parts together: they decide which rows are visible, whether a bank account
 * is taken, and which keys voucher_kwargs() adds. Callers read input() after the accepted signal,
 * as it holds only defaults until then.
 */
#include "ui/parties/money_dialog.hpp"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/backoffice_screen.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// A missing key, a null or a number all read as empty text, where get<std::string>() alone would
// throw on a value that is not a string.
std::string text_of(const Json& row, const char* key) {
    auto found = row.find(key);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Json MoneyInput::voucher_kwargs() const {
    // Empty notes and an absent bank account are sent as null, so the keys are present whatever
    // the channel.
    Json kwargs = {{"amount", amount},
                   {"notes", notes.empty() ? Json(nullptr) : Json(notes)},
                   {"payment_channel", channel},
                   {"bank_account_id", bank_account_id},
                   {"currency_code", currency_code},
                   {"exchange_rate", exchange_rate}};
    // The check keys exist only for this channel; for the others the check fields are dropped
    // here, even though accept() always copies them.
    if (channel == "check") {
        kwargs["check_number"] = check_number;
        kwargs["check_bank_name"] = check_bank;
        kwargs["check_due_date"] = check_due;
    }
    return kwargs;
}

// The codes are compared as literal text in the dialog and in voucher_kwargs(), so renaming one
// means changing those comparisons too. The first channel listed is the one preselected.
std::vector<MoneyChannel> collection_channels() {
    return {{"cash", "نقدي", "Cash"}, {"bank", "بنك", "Bank"}, {"card", "بطاقة/تحويل", "Card/Transfer"}};
}

std::vector<MoneyChannel> payment_channels() {
    std::vector<MoneyChannel> channels = collection_channels();
    channels.push_back({"check", "شيك", "Check"});
    return channels;
}

double currency_rate(const Json& currencies, const std::string& code) {
    // A row counts only if its rate is a number above 0; otherwise the search goes on and may end
    // at 1.0. With USD stored at 0 the result is 1.0, so an amount is never paired with a zero or
    // negative rate.
    for (const Json& currency : currencies)
        if (text_of(currency, "code") == code && currency.contains("exchange_rate") &&
            currency["exchange_rate"].is_number() && currency["exchange_rate"].get<double>() > 0)
            return currency["exchange_rate"].get<double>();
    return 1.0;
}

void read_money_lists(BackofficeScreen* screen, std::function<void(const Json&, const Json&)> then) {
    // The callback relies on the order of the two calls: currencies first, bank accounts second.
    screen->run_calls({{"get_all_currencies", Json::array(), {}}, {"get_bank_accounts", Json::array({true}), {}}},
                      [then = std::move(then)](const Json& results) { then(results[0], results[1]); });
}

MoneyDialog::MoneyDialog(const QString& title, const QString& balance_line, const Json& currencies,
                         const std::string& default_currency, std::vector<MoneyChannel> channels,
                         const Json& bank_accounts, QWidget* parent)
    : QDialog(parent), m_currencies(currencies) {
    setObjectName("money_dialog");
    setWindowTitle(title);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setObjectName("money_title");
    set_variant(heading, "figure");
    layout->addWidget(heading);
    auto* balance = new QLabel(balance_line, this);
    balance->setObjectName("money_balance");
    layout->addWidget(balance);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName("money_amount");
    m_amount->setPlaceholderText("0.00");
    form->addRow(pair_text("المبلغ", "Amount"), m_amount);
    m_currency = new QComboBox(this);
    m_currency->setObjectName("money_currency");
    for (const Json& currency : currencies) {
        std::string code = text_of(currency, "code");
        // The symbol is for reading only; the code kept as the entry's data is what the default
        // lookup and accept() use.
        m_currency->addItem(qs(text_of(currency, "symbol") + " " + code), qs(code));
    }
    // A default currency missing from the list leaves the first entry selected.
    if (int found = m_currency->findData(qs(default_currency)); found >= 0) m_currency->setCurrentIndex(found);
    form->addRow(pair_text("العملة", "Currency"), m_currency);

    m_channel = new QComboBox(this);
    m_channel->setObjectName("money_channel");
    for (const MoneyChannel& channel : channels) m_channel->addItem(pair_text(channel.arabic, channel.english), qs(channel.code));
    form->addRow(pair_text("طريقة الدفع", "Channel"), m_channel);
    m_bank_account = new QComboBox(this);
    m_bank_account->setObjectName("money_bank_account");
    for (const Json& account : bank_accounts)
        m_bank_account->addItem(qs(text_of(account, "account_name") + " (" + text_of(account, "currency_code") + ")"),
                                QVariant::fromValue<qlonglong>(account.value("id", int64_t{0})));
    form->addRow(pair_text("الحساب البنكي", "Bank account"), m_bank_account);
    m_check_number = new QLineEdit(this);
    m_check_number->setObjectName("money_check_number");
    m_check_bank = new QLineEdit(this);
    m_check_bank->setObjectName("money_check_bank");
    m_check_due = new QLineEdit(QDate::currentDate().toString("yyyy-MM-dd"), this);
    m_check_due->setObjectName("money_check_due");
    form->addRow(pair_text("رقم الشيك", "Check number"), m_check_number);
    form->addRow(pair_text("اسم البنك", "Bank"), m_check_bank);
    form->addRow(pair_text("تاريخ الاستحقاق (YYYY-MM-DD)", "Due date (YYYY-MM-DD)"), m_check_due);
    m_notes = new QLineEdit(this);
    m_notes->setObjectName("money_notes");
    form->addRow(pair_text("ملاحظات", "Notes"), m_notes);
    // Without channels the combo is empty and its row is hidden, but the widget still exists, so
    // accept() can ask for its count.
    if (channels.empty()) form->setRowVisible(m_channel, false);
    // Bank and card both show the account row, check shows its three fields, and cash shows none
    // of them. setRowVisible hides a field's label along with it.
    connect(m_channel, &QComboBox::currentIndexChanged, this, [this, form] {
        QString channel = m_channel->currentData().toString();
        form->setRowVisible(m_bank_account, channel == "bank" || channel == "card");
        for (QWidget* field : {static_cast<QWidget*>(m_check_number), static_cast<QWidget*>(m_check_bank),
                               static_cast<QWidget*>(m_check_due)})
            form->setRowVisible(field, channel == "check");
    });
    // The entries were added before the connection was made, so their change signal went unheard;
    // emitting it once sets the first visibility. With no channels the current data is empty text,
    // which matches no code and hides both the bank and the check rows.
    emit m_channel->currentIndexChanged(m_channel->currentIndex());

    m_message = new QLabel(this);
    m_message->setObjectName("money_message");
    set_variant(m_message, "error");
    m_message->hide();
    layout->addWidget(m_message);
    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton(pair_text("حفظ", "Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName("money_save");
    set_variant(save, "primary");
    buttons->addButton(pair_text("إلغاء", "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_amount->setFocus();
}

void MoneyDialog::accept() {
    bool readable = false;
    double amount = m_amount->text().trimmed().toDouble(&readable);
    if (!readable || !(amount > 0)) {
        m_message->setText(pair_text("الرجاء إدخال مبلغ صحيح", "Please enter a valid amount"));
        m_message->show();
        return;
    }
    m_input.amount = amount;
    m_input.currency_code = utf8(m_currency->currentData().toString());
    // The rate is looked up for the currency chosen at saving time, from the dialog's own copy of
    // the list, so changing the currency cannot leave an old rate behind.
    m_input.exchange_rate = currency_rate(m_currencies, m_input.currency_code);
    // An empty combo means the dialog was opened without channels, and "cash" stands in.
    m_input.channel = m_channel->count() ? utf8(m_channel->currentData().toString()) : "cash";
    // Stays null unless the channel uses an account and there is one to choose: "card" with an
    // empty account list still gives null.
    m_input.bank_account_id = nullptr;
    if ((m_input.channel == "bank" || m_input.channel == "card") && m_bank_account->count())
        m_input.bank_account_id = m_bank_account->currentData().toLongLong();
    m_input.check_number = utf8(m_check_number->text().trimmed());
    m_input.check_bank = utf8(m_check_bank->text().trimmed());
    m_input.check_due = utf8(m_check_due->text().trimmed());
    m_input.notes = utf8(m_notes->text().trimmed());
    // Closes the dialog and emits accepted, so m_input has to be complete before this call.
    QDialog::accept();
}

}  // namespace orvessa::ui
