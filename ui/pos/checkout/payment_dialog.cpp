// The payment dialog: the checkout's figures, the ways to pay and their function keys, and credit.
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "store/catalog/catalog_support.hpp"
#include "store/core/store.hpp"
#include "ui/pos/cart_view.hpp"
#include "ui/pos/checkout/checkout.hpp"
#include "ui/pos/checkout/checkout_text.hpp"
#include "ui/pos/checkout/keyed_dialog.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::pos {

namespace {

// One line of the summary box: the label and the amount, coloured when given a variant.
void summary_row(QGridLayout* grid, const QString& label, const QString& amount, const char* name,
                 const char* variant = nullptr) {
    int row = grid->rowCount();
    auto* caption = new QLabel(label);
    auto* value = new QLabel(amount);
    value->setObjectName(name);
    value->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
    if (variant) {
        caption->setProperty("variant", variant);
        value->setProperty("variant", variant);
    }
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
}

QPushButton* pay_button(const QString& text, const char* name, const char* variant, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("variant", variant);
    button->setProperty("payment_button", true);
    button->setFocusPolicy(Qt::NoFocus);  // the function keys stay with the dialog
    return button;
}

}  // namespace

void Checkout::open_payment() {
    if (m_in_progress) return;
    PosScreen& till = m_screen;
    if (till.cart().items.empty()) {
        show_snack(&till, key_text("cart_empty_bang"), SnackKind::Warning);
        return;
    }
    m_in_progress = true;
    std::optional<int64_t> customer_id = cart_customer_id();
    if (!customer_id) {
        show_payment_dialog();
        return;
    }
    // A fresh copy of the customer (balance, points) before the dialog shows them.
    with_fresh_customer(*customer_id, [this](const Json& fresh) {
        if (fresh.is_object() && m_screen.cart().customer.is_object()) m_screen.cart().customer = fresh;
        show_payment_dialog();
    });
}

void Checkout::show_payment_dialog() {
    PosScreen& till = m_screen;
    const PosSettings& settings = till.settings();
    try {
        if (till.cart().items.empty()) throw std::runtime_error("empty cart");
        Cart& cart = till.cart();
        if (!settings.loyalty_enabled && cart.redeemed_points > 0) {
            // Points can be spent only while loyalty is on: never a discount that is not paid for with points.
            cart.redeemed_points = 0;
            cart.loyalty_discount = 0;
            till.cart_changed();
        }
        m_figures = checkout_figures(till.totals(), cart, settings.tax_rate, FigureKind::Payment);
    } catch (const std::exception& error) {
        m_in_progress = false;
        show_snack(&till, pair_text("خطأ في احتساب المجموع: ", "Error computing the total: ") + qs(error.what()),
                   SnackKind::Failure);
        return;
    }
    QString symbol = qs(till.currency_symbol());
    auto money = [&](double amount) { return money_text(amount, symbol); };

    auto* dialog = new KeyedDialog(&till);
    m_dialog = dialog;
    dialog->setObjectName("pos_payment_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(pair_text("تأكيد الدفع", "Confirm payment"));
    dialog->setMinimumWidth(430);
    dialog->may_close = [this] { return !m_payment_running; };
    auto* column = new QVBoxLayout(dialog);

    auto* summary = new QFrame(dialog);
    summary->setProperty("variant", "card");
    auto* grid = new QGridLayout(summary);
    summary_row(grid, key_text("subtotal"), money(m_figures.subtotal), "pay_subtotal");
    if (m_figures.discount > 0) summary_row(grid, key_text("discount"), "- " + money(m_figures.discount), "pay_discount", "error");
    if (m_figures.bundle > 0)
        summary_row(grid, key_text("bundle_offer_applied"), "- " + money(m_figures.bundle), "pay_bundle", "success_text");
    summary_row(grid, key_text("tax"), money(m_figures.tax), "pay_tax");
    summary_row(grid, key_text("delivery"), money(m_figures.delivery), "pay_delivery");
    if (m_figures.loyalty > 0)
        summary_row(grid, key_text("loyalty_discount_label"), "- " + money(m_figures.loyalty), "pay_loyalty", "warning_text");
    auto* total_caption = new QLabel(key_text("total_amount"), summary);
    auto* total = new QLabel(money(m_figures.total), summary);
    total->setObjectName("pay_total");
    QFont large = total->font();
    large.setPointSizeF(large.pointSizeF() * 1.8);
    large.setBold(true);
    total->setFont(large);
    total->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
    int row = grid->rowCount();
    grid->addWidget(total_caption, row, 0);
    grid->addWidget(total, row, 1);
    column->addWidget(summary);

    const Json& customer = till.cart().customer;
    double points = customer.is_object() ? commerce::row_number(customer, "loyalty_points") : 0;
    if (settings.loyalty_enabled && points > 0) {
        auto* loyalty = new QHBoxLayout;
        loyalty->addWidget(new QLabel(key_text("customer_loyalty") + ": " + QString::number(points, 'f', 0), dialog));
        auto* use = new QPushButton(pair_text("استخدام النقاط", "Use points"), dialog);
        use->setObjectName("pay_use_points");
        use->setFocusPolicy(Qt::NoFocus);
        connect(use, &QPushButton::clicked, this, [this] { redeem_points(true); });
        loyalty->addWidget(use);
        column->addLayout(loyalty);
    }

    auto* ways = new QHBoxLayout;
    auto* cash = pay_button(key_text("pay_cash_f10"), "pay_cash", "pay_cash", dialog);
    auto* credit = pay_button(key_text("pay_credit_f11"), "pay_credit", "pay_credit", dialog);
    auto* mixed = pay_button(pair_text("دفع مركب F9", "Mixed Pay F9"), "pay_mixed", "pay_mixed", dialog);
    for (QPushButton* button : {cash, credit, mixed}) ways->addWidget(button);
    column->addLayout(ways);
    auto* more = new QHBoxLayout;
    auto* other = pay_button(key_text("pay_other_currency"), "pay_other_currency", "plain", dialog);
    auto* quote = pay_button(key_text("save_quote_f3"), "pay_save_quote", "plain", dialog);
    more->addWidget(other);
    more->addWidget(quote);
    column->addLayout(more);
    auto* shortcuts = new QLabel(key_text("pos_shortcuts_line"), dialog);
    shortcuts->setProperty("variant", "info_text");
    column->addWidget(shortcuts);
    auto* cancel = new QPushButton(key_text("cancel"), dialog);
    cancel->setObjectName("pay_cancel");
    column->addWidget(cancel);

    connect(cash, &QPushButton::clicked, this, [this] { pay("cash"); });
    connect(credit, &QPushButton::clicked, this, [this] { pay_credit(); });
    connect(mixed, &QPushButton::clicked, this, [this] { pay_mixed(); });
    connect(other, &QPushButton::clicked, this, [this] { pay_other_currency(); });
    connect(quote, &QPushButton::clicked, this, [this] { save_quotation(); });
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->bind_key(Qt::Key_F9, [this] { pay_mixed(); });
    dialog->bind_key(Qt::Key_F10, [this] { pay("cash"); });
    dialog->bind_key(Qt::Key_F12, [this] { pay("cash"); });
    dialog->bind_key(Qt::Key_F11, [this] { pay_credit(); });
    dialog->bind_key(Qt::Key_F3, [this] { save_quotation(); });
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        dialog->clear_keys();
        if (m_dialog == dialog) m_dialog = nullptr;
        if (!m_payment_running) m_in_progress = false;
    });
    dialog->open();
}

void Checkout::set_payment_buttons_enabled(bool enabled) {
    if (!m_dialog) return;
    for (QPushButton* button : m_dialog->findChildren<QPushButton*>())
        if (button->property("payment_button").toBool()) button->setEnabled(enabled);
}

void Checkout::close_payment_dialog() {
    if (!m_dialog) return;
    KeyedDialog* dialog = m_dialog;
    m_dialog = nullptr;
    dialog->clear_keys();
    dialog->may_close = nullptr;
    dialog->reject();
    m_in_progress = m_payment_running;
}

void Checkout::pay_credit() {
    if (m_payment_running) return;
    if (cart_customer_id()) {
        pay("credit");
        return;
    }
    choose_customer(pair_text("اختر عميلاً للبيع الآجل", "Choose a customer for the credit sale"),
                    pair_text("ابحث عن عميل بالاسم أو الجوال...", "Search customer by name or phone..."), 150,
                    [this](const Json& chosen) {
                        m_screen.select_customer(chosen);  // may move the cart to the customer's currency
                        m_figures = checkout_figures(m_screen.totals(), m_screen.cart(), m_screen.settings().tax_rate,
                                                     FigureKind::Payment);
                        pay("credit");
                    });
}

}  // namespace orvessa::ui::pos
