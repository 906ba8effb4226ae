// Paying in another currency: the amount handed over in the chosen currency must cover the invoice total
// in the cart's currency; the invoice records it as cash with a note of the conversion.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "i18n/translate.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/money.hpp"
#include "ui/pos/cart_view.hpp"
#include "ui/pos/checkout/checkout.hpp"
#include "ui/pos/checkout/keyed_dialog.hpp"
#include "ui/pos/checkout/checkout_text.hpp"
#include "ui/pos/checkout/payment_currencies.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::pos {

void Checkout::pay_other_currency() {
    if (m_payment_running) return;
    PosScreen& till = m_screen;
    std::vector<PaymentCurrency> offered = payment_currencies(till.currencies());
    if (offered.empty()) {
        show_snack(&till, key_text("no_active_currencies"), SnackKind::Failure);
        return;
    }
    std::string base = till.settings().base_currency;
    double cart_rate = till.cart().items.empty() ? 1 : till.exchange_rate();
    QWidget* parent = m_dialog ? static_cast<QWidget*>(m_dialog.data()) : &till;
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("pos_currency_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(key_text("pay_other_currency"));
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(new QLabel(key_text("payment_currency"), dialog));
    auto* choice = new QComboBox(dialog);
    choice->setObjectName("pos_currency_choice");
    int preselect = 0;
    for (size_t i = 0; i < offered.size(); ++i) {
        choice->addItem(qs(offered[i].code) + " - " + qs(i18n::tr(offered[i].name)), qs(offered[i].code));
        if (offered[i].code == base) preselect = static_cast<int>(i);
    }
    choice->setCurrentIndex(preselect);
    column->addWidget(choice);
    column->addWidget(new QLabel(key_text("paid_amount_label"), dialog));
    auto* amount = new QLineEdit(dialog);
    amount->setObjectName("pos_currency_amount");
    column->addWidget(amount);
    auto* required = new QLabel(dialog);
    required->setObjectName("pos_currency_required");
    required->setWordWrap(true);
    column->addWidget(required);
    column->addWidget(new QLabel(key_text("base_currency_label") + ": " + qs(base), dialog));
    auto* confirm = new QPushButton(pair_text("تأكيد الدفع", "Confirm payment"), dialog);
    confirm->setObjectName("pos_currency_confirm");
    confirm->setProperty("variant", "primary");
    column->addWidget(confirm);

    double total = m_figures.total;
    QString symbol = qs(till.currency_symbol());
    auto refresh = [=] {
        const PaymentCurrency& currency = offered[static_cast<size_t>(choice->currentIndex())];
        if (!(currency.rate > 0)) {
            required->setText(key_text("invalid_exchange_rate"));
            return;
        }
        required->setText(filled("required_approx_for_invoice",
                                 {{"amount", QString::number(total * cart_rate / currency.rate, 'f', 2)},
                                  {"code", qs(currency.code)},
                                  {"invoice_total", money_text(total, symbol)}}));
    };
    refresh();
    connect(choice, &QComboBox::currentIndexChanged, dialog, refresh);
    connect(confirm, &QPushButton::clicked, dialog, [=, this] {
        int index = choice->currentIndex();
        if (index < 0 || static_cast<size_t>(index) >= offered.size()) {
            show_snack(&m_screen, key_text("choose_valid_currency"), SnackKind::Failure);
            return;
        }
        const PaymentCurrency& currency = offered[static_cast<size_t>(index)];
        bool number = false;
        double given = amount->text().trimmed().toDouble(&number);
        if (!number || !std::isfinite(given) || !(given > 0)) {
            show_snack(&m_screen, key_text("enter_valid_amount"), SnackKind::Failure);
            return;
        }
        double in_base = round_money(given * currency.rate, 4);
        double in_cart = cart_rate > 0 ? round_money(in_base / cart_rate, 4) : 0;
        if (in_cart + kMoneyTolerance < total) {
            show_snack(&m_screen, key_text("insufficient_amount_complete_invoice"), SnackKind::Failure);
            return;
        }
        std::string note = utf8(key_text("paid_with_different_currency")) + ": " + grouped_amount(given) + " " +
                           currency.code + " = " + grouped_amount(in_base) + " " + base + " = " + grouped_amount(total) +
                           " " + m_screen.cart().currency;
        dialog->accept();
        pay("cash", total, note);  // change is not recorded
    });
    dialog->open();
    amount->setFocus();
}

}  // namespace orvessa::ui::pos
