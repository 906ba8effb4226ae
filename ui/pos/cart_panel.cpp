// The cart panel's widgets, the carts in the window store, the shown cart's currency and its figures.
#include "ui/pos/cart_panel.hpp"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "store/catalog/catalog_support.hpp"
#include "store/core/store.hpp"
#include "store/pricing/pos_promotion_book.hpp"
#include "ui/pos/cart_view.hpp"
#include "ui/pos/customer_display_file.hpp"
#include "ui/pos/customer_picker.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui::pos {

namespace {

// The two entries are written together by save_carts and read together by restore_carts; the index
// is a position in the list stored under the first key.
constexpr const char* kCartsKey = "active_carts_v4";
constexpr const char* kCartIndexKey = "active_cart_index";

QPushButton* tool_button(const QString& text, const QString& tip, QWidget* parent, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setFixedSize(34, 30);
    return button;
}

}  // namespace

// The order matters: sync_cart_currency reads cart(), which needs at least one cart and a valid
// index, and both come from restore_carts. The symbol from the settings stands until a currency in
// the till's list matches the cart's code. The build steps only create the widgets, so the tabs,
// lines and amounts stay empty until update_cart_ui is called.
CartPanel::CartPanel(PosScreen& till, QWidget* parent)
    : QFrame(parent), m_till(till), m_symbol(till.settings().currency_symbol) {
    restore_carts();
    sync_cart_currency();
    setObjectName("pos_cart_panel");
    setFixedWidth(350);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    build_header(column);
    build_lines(column);
    build_figures(column);
    build_buttons(column);
}

// The buttons call the till, not the panel's own methods of the same names, so the till takes part
// in each change of carts.
void CartPanel::build_header(QVBoxLayout* column) {
    auto* header = new QHBoxLayout();
    m_title = new QLabel(key_text("shopping_cart_title"), this);
    m_title->setObjectName("pos_cart_title");
    header->addWidget(m_title, 1);
    auto* add = tool_button("➕", key_text("new_cart"), this, "pos_new_cart");
    auto* close = tool_button("✖", key_text("close_cart"), this, "pos_close_cart");
    auto* discount = tool_button("٪", key_text("invoice_discount"), this, "pos_invoice_discount");
    auto* clear = tool_button("🧹", key_text("clear_cart") + " (Esc)", this, "pos_clear_cart");
    connect(add, &QPushButton::clicked, this, [this] { m_till.new_cart(); });
    connect(close, &QPushButton::clicked, this, [this] { m_till.close_cart(); });
    connect(discount, &QPushButton::clicked, this, [this] { m_till.request_checkout(CheckoutAction::InvoiceDiscount); });
    connect(clear, &QPushButton::clicked, this, [this] { m_till.clear_cart(); });
    for (QPushButton* button : {add, close, discount, clear}) header->addWidget(button);
    column->addLayout(header);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName("pos_cart_tabs");
    m_tabs->setExpanding(false);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    // tabBarClicked fires only for a user's click. rebuild_tabs removes tabs and sets the current
    // one, which would emit currentChanged, so listening to that signal would make each redraw
    // select carts again. A click beside the tabs gives index -1 and is ignored.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0) m_till.select_cart(index);
    });
    column->addWidget(m_tabs);

    auto* people = new QHBoxLayout();
    m_customer_label = new QLabel(this);
    m_customer_label->setObjectName("pos_customer_label");
    auto* customer = tool_button("👤", key_text("choose_customer") + " (F4)", this, "pos_choose_customer_small");
    connect(customer, &QPushButton::clicked, this, [this] { open_customer_chooser(); });
    m_project_label = new QLabel(this);
    m_project_label->setObjectName("pos_project_label");
    m_loyalty_button = new QPushButton(key_text("replace_points"), this);
    m_loyalty_button->setObjectName("pos_loyalty");
    connect(m_loyalty_button, &QPushButton::clicked, this,
            [this] { m_till.request_checkout(CheckoutAction::RedeemPoints); });
    people->addWidget(m_customer_label, 1);
    people->addWidget(customer);
    people->addWidget(m_project_label);
    people->addWidget(m_loyalty_button);
    column->addLayout(people);
}

// Handles the signals of the cart view. They carry positions in cart().items, so each handler
// checks the range before it touches a line, then saves and redraws.
void CartPanel::build_lines(QVBoxLayout* column) {
    m_cart_view = new CartView(this);
    column->addWidget(m_cart_view, 1);
    connect(m_cart_view, &CartView::quantity_step, this, [this](int index, int direction) {
        if (index < 0 || index >= static_cast<int>(cart().items.size())) return;
        CartLine& line = cart().items[static_cast<size_t>(index)];
        // Weighed lines move by 0.1 and others by 1, and the step is also the lowest quantity. A
        // weighed line at 0.5 goes down to 0.4, while a piece at 1 stays at 1. Minus therefore
        // never removes a line; that is left to the remove button.
        double step = line.is_weighted ? 0.1 : 1.0;
        line.quantity = std::max(step, line.quantity + direction * step);
        line.recompute_total();
        save_carts();
        show_line_change(static_cast<size_t>(index));
    });
    connect(m_cart_view, &CartView::remove_line, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(cart().items.size())) return;
        cart().items.erase(cart().items.begin() + index);
        // The rows below the removed line hold positions that are now one too high, so the whole
        // cart is drawn again.
        save_carts();
        update_cart_ui(true);
    });
    // Both lines of a pair move by the same step, which keeps their quantities equal, as the view
    // requires for drawing them as one row. With 3 and 3, minus gives 2 and 2; at 1 and 1 it
    // changes nothing.
    connect(m_cart_view, &CartView::pair_step, this, [this](int a, int b, int direction) {
        for (int index : {a, b}) {
            if (index < 0 || index >= static_cast<int>(cart().items.size())) return;
            CartLine& line = cart().items[static_cast<size_t>(index)];
            line.quantity = std::max(1.0, std::round(line.quantity) + direction);
            line.recompute_total();
        }
        save_carts();
        update_cart_ui(true);
    });
    connect(m_cart_view, &CartView::remove_pair, this, [this](int a, int b) {
        auto& items = cart().items;
        for (int index : {std::max(a, b), std::min(a, b)})
            if (index >= 0 && index < static_cast<int>(items.size())) items.erase(items.begin() + index);
        save_carts();
        update_cart_ui(true);
    });
}

void CartPanel::build_figures(QVBoxLayout* column) {
    auto* figures = new QFormLayout();
    m_subtotal = new QLabel(this);
    m_subtotal->setObjectName("pos_subtotal");
    m_tax = new QLabel(this);
    m_tax->setObjectName("pos_tax");
    figures->addRow(key_text("subtotal"), m_subtotal);
    figures->addRow(key_text("tax"), m_tax);
    column->addLayout(figures);

    auto* delivery = new QHBoxLayout();
    m_delivery = new QCheckBox(key_text("delivery"), this);
    m_delivery->setObjectName("pos_delivery");
    m_delivery->setFocusPolicy(Qt::NoFocus);
    m_delivery_fee = new QLabel(this);
    auto* details = tool_button("🚚", key_text("delivery_details"), this, "pos_delivery_details");
    // clicked is emitted for the user's action but not for setChecked, so refresh_totals_only can
    // set the box from the cart without coming back here. The flag is saved before the dialog
    // opens, so cancelling the dialog leaves delivery switched on.
    connect(m_delivery, &QCheckBox::clicked, this, [this](bool on) {
        cart().is_delivery = on;
        save_carts();
        refresh_totals_only();
        if (on) open_delivery_details();
    });
    connect(details, &QPushButton::clicked, this, [this] { open_delivery_details(); });
    delivery->addWidget(m_delivery);
    delivery->addWidget(m_delivery_fee, 1);
    delivery->addWidget(details);
    column->addLayout(delivery);

    m_bundle_line = new QLabel(this);
    m_bundle_line->setObjectName("pos_bundle_line");
    m_bundle_line->setWordWrap(true);
    m_bundle_line->setMaximumHeight(40);
    m_loyalty_line = new QLabel(this);
    m_loyalty_line->setObjectName("pos_loyalty_line");
    column->addWidget(m_bundle_line);
    column->addWidget(m_loyalty_line);

    auto* total_row = new QHBoxLayout();
    total_row->addWidget(new QLabel(key_text("total"), this));
    m_total = new QLabel(this);
    m_total->setObjectName("pos_total");
    total_row->addWidget(m_total, 1, Qt::AlignTrailing);
    column->addLayout(total_row);
}

void CartPanel::build_buttons(QVBoxLayout* column) {
    auto* pay = new QPushButton(key_text("pay_and_finish").replace("&", "&&"), this);  // "&" is no shortcut mark
    pay->setObjectName("pos_pay");
    pay->setFocusPolicy(Qt::NoFocus);
    connect(pay, &QPushButton::clicked, this, [this] { m_till.request_checkout(CheckoutAction::Pay); });
    column->addWidget(pay);
    auto* last = new QHBoxLayout();
    auto* fast = new QPushButton(key_text("fast_cash"), this);
    fast->setObjectName("pos_fast_cash");
    fast->setFocusPolicy(Qt::NoFocus);
    connect(fast, &QPushButton::clicked, this, [this] { m_till.request_checkout(CheckoutAction::FastCash); });
    // The tip depends on the printer type at the time the panel is built and does not follow a
    // later change of the setting.
    auto* reprint = tool_button(
        "🖨", key_text(m_till.settings().printer_type == "a4" ? "reprint_a4_comprehensive" : "reprint_thermal"), this,
        "pos_reprint");
    connect(reprint, &QPushButton::clicked, this, [this] { m_till.request_checkout(CheckoutAction::Reprint); });
    last->addWidget(fast, 1);
    last->addWidget(reprint);
    column->addLayout(last);
}

// Makes sure of what cart() relies on: m_carts is never empty and m_active is a position in it.
// Missing or empty saved text gives one new cart. An index that is missing, not a number, or
// outside the list falls back to 0, for example a saved 3 when only two carts came back.
void CartPanel::restore_carts() {
    const auto& values = m_till.context().values;
    auto saved = values.find(kCartsKey);
    if (saved != values.end()) m_carts = carts_from_text(saved->second);
    if (m_carts.empty()) m_carts.emplace_back();
    auto index = values.find(kCartIndexKey);
    m_active = index == values.end() ? 0 : std::atoi(index->second.c_str());
    if (m_active < 0 || m_active >= static_cast<int>(m_carts.size())) m_active = 0;
}

// Changes to m_carts or m_active reach the window store only through this call, so every method
// that changes them calls it. Each call writes the text of all the carts, not just the shown one.
void CartPanel::save_carts() {
    auto& values = m_till.context().values;
    values[kCartsKey] = carts_to_text(m_carts);
    values[kCartIndexKey] = std::to_string(m_active);
}

// Must run whenever the shown cart or its currency changes, since m_rate and m_symbol belong to
// one cart at a time. If the list has no currency with the cart's code, both keep their earlier
// values.
void CartPanel::sync_cart_currency() {
    const std::string& code = cart().currency;
    for (const Json& currency : m_till.currencies()) {
        if (commerce::as_text(currency.value("code", Json(nullptr))) != code) continue;
        double rate = commerce::row_number(currency, "exchange_rate");
        // The rate is used as a divisor when prices are converted, so a missing, zero or negative
        // one is replaced by 1.
        m_rate = rate > 0 ? rate : 1.0;
        std::string symbol = commerce::as_text(currency.value("symbol", Json(nullptr)));
        // A currency without a symbol is shown by its code.
        m_symbol = symbol.empty() ? code : symbol;
        return;
    }
}

// Tabs are numbered by position, not by a lasting identity: after closing the second of three
// carts, the old third one becomes number 2. Building them all again keeps the numbers and the
// current tab in step with m_carts.
void CartPanel::rebuild_tabs() {
    while (m_tabs->count() > 0) m_tabs->removeTab(0);
    for (size_t i = 0; i < m_carts.size(); ++i)
        m_tabs->addTab(key_text("cart_number").replace("{n}", QString::number(i + 1)));
    m_tabs->setCurrentIndex(m_active);
}

// With rebuild false only the tabs and figures are refreshed, which is enough when no line was
// added, removed or paired differently.
void CartPanel::update_cart_ui(bool rebuild) {
    rebuild_tabs();
    if (rebuild) {
        // Called for its effect on cart().bundle, not for the totals it returns. The view reads
        // the groups, line discounts and labels from there, so drawing first would show the
        // bundles of the previous state.
        compute_totals(cart(), m_till.promotions().bundles(), m_till.settings().tax_rate, m_rate);
        m_cart_view->rebuild(cart(), qs(m_symbol));
    }
    refresh_totals_only();
}

void CartPanel::show_line_change(size_t index) {
    // With any bundle offer present, a new quantity can form or break a pair or change the
    // discount share of other lines, so updating the row in place is not even tried.
    if (!m_till.promotions().bundles().empty() || !m_cart_view->update_line(cart(), index, qs(m_symbol))) {
        update_cart_ui(true);
    } else {
        refresh_totals_only();
    }
}

// The currency is synced on every call, so a rate changed in the till's list applies to the next
// figures without the cart being selected again.
CartTotals CartPanel::totals() {
    sync_cart_currency();
    return compute_totals(cart(), m_till.promotions().bundles(), m_till.settings().tax_rate, m_rate);
}

// Fills everything around the lines: figures, customer, project, delivery and offers, then passes
// the same figures to the customer displays. It leaves the rows alone, so a change to the lines
// needs update_cart_ui or show_line_change.
void CartPanel::refresh_totals_only() {
    // The figures come first because computing them rewrites the cart's bundle results, and the
    // bundle label is read from those further down.
    CartTotals figures = m_till.totals();
    const PosSettings& settings = m_till.settings();
    QString symbol = qs(m_symbol);
    m_subtotal->setText(money_text(figures.subtotal, symbol));
    m_tax->setText(money_text(figures.tax, symbol));
    m_total->setText(money_text(figures.total, symbol));
    const Cart& shown = cart();
    QString customer_name = shown.customer.is_object() ? qs(commerce::as_text(shown.customer.value("name", Json(""))))
                                                       : key_text("general_customer");
    m_customer_label->setText(key_text("customer_label_prefix") + ": " + customer_name);
    QString project;
    if (shown.project_id) {
        project = qs(shown.project_name);
        // The site is added only when it says more than the project name, so a site named like its
        // project is not shown twice.
        if (!shown.site_name.empty() && shown.site_name != shown.project_name) project += " | " + qs(shown.site_name);
        project = pair_text("المشروع: ", "Project: ") + project;
    }
    m_project_label->setText(project);
    // The object check must come before the points are read, because the general customer is
    // stored as null and has no fields.
    m_loyalty_button->setVisible(settings.loyalty_enabled && shown.customer.is_object() &&
                                 commerce::row_number(shown.customer, "loyalty_points") > 0);
    m_delivery->setChecked(shown.is_delivery);
    m_delivery_fee->setText(key_text("fees") + ": " + money_text(shown.delivery_fee, symbol));
    const auto& offers = m_till.promotions().bundles();
    // The bundle line has three states: the discount and its label when a bundle applies,
    // otherwise a hint at the offers on hand, otherwise nothing.
    if (figures.bundle > 0) {
        m_bundle_line->setText(key_text("bundle_offer_applied") + ": -" + QString::number(figures.bundle, 'f', 2) + " (" +
                               qs(shown.bundle.label) + ")");
    } else if (!offers.empty()) {
        QStringList names;
        // The hint names at most two offers and skips those without a name. If none has a name,
        // only the general text is shown.
        for (const PosBundleOffer& offer : offers)
            if (!offer.name.empty() && names.size() < 2) names << qs(offer.name);
        m_bundle_line->setText(names.isEmpty() ? key_text("bundle_offers_available")
                                               : key_text("bundle_offers_available") + ": " + names.join(" | "));
    } else {
        m_bundle_line->clear();
    }
    m_loyalty_line->setText(shown.loyalty_discount > 0
                                ? key_text("loyalty_discount_label") + ": -" + QString::number(shown.loyalty_discount, 'f', 2)
                                : QString());
    m_loyalty_line->setVisible(shown.loyalty_discount > 0);
    if (settings.customer_display_enabled) write_customer_display(shown, figures, m_symbol);
    // The in-window customer display, when one is open, follows every change of the cart.
    WindowContext& context = m_till.context();
    // The message is built only when someone listens, which spares the work on each change while
    // no display is open.
    if (context.messages && context.messages->has_listeners())
        context.messages->publish(cart_update_message(shown, figures, m_symbol));
}

// Adding a cart may move the whole vector in memory, so a reference taken from cart() earlier must
// not be used after this call.
bool CartPanel::new_cart() {
    if (m_carts.size() >= kMaxCarts) {
        show_snack(&m_till, key_text("max_carts_reached"), SnackKind::Warning);
        return false;
    }
    Cart fresh;
    // A new cart starts in the base currency, whatever the cart shown before used. That is why the
    // rate and symbol are synced again below.
    fresh.currency = m_till.settings().base_currency;
    m_carts.push_back(fresh);
    m_active = static_cast<int>(m_carts.size()) - 1;
    save_carts();
    sync_cart_currency();
    update_cart_ui(true);
    return true;
}

// At least one cart must remain, as cart() has no answer for an empty list.
bool CartPanel::close_cart() {
    if (m_carts.size() <= 1) {
        show_snack(&m_till, key_text("cannot_close_last_cart"), SnackKind::Warning);
        return false;
    }
    m_carts.erase(m_carts.begin() + m_active);
    // The next cart moves into the closed one's place and is shown. Only when the last was closed
    // does the index step back: with three carts and index 2, two remain and min(2, 1) gives 1.
    m_active = std::min(m_active, static_cast<int>(m_carts.size()) - 1);
    save_carts();
    sync_cart_currency();
    update_cart_ui(true);
    return true;
}

// The cart is switched before the currency sync, and the sync comes before the redraw, so the new
// cart's lines are never drawn with the previous cart's symbol.
bool CartPanel::select_cart(int index) {
    if (index < 0 || index >= static_cast<int>(m_carts.size())) return false;
    m_active = index;
    save_carts();
    sync_cart_currency();
    update_cart_ui(true);
    return true;
}

// Clearing keeps the cart's currency, so the rate and symbol still fit and no sync is needed.
void CartPanel::clear_cart() {
    cart().clear();
    save_carts();
    update_cart_ui(true);
}

void CartPanel::select_customer(const Json& customer) {
    Cart& shown = cart();
    shown.customer = customer;
    // Redeemed points count against one customer's balance, so they and their discount are dropped
    // on each selection, even when the same customer is chosen again.
    shown.redeemed_points = 0;
    shown.loyalty_discount = 0;
    std::string preferred = customer.is_object() ? commerce::as_text(customer.value("preferred_currency", Json(nullptr))) : "";
    if (!preferred.empty() && preferred != shown.currency) {
        // The old rate is kept here because sync_cart_currency overwrites m_rate. The currency
        // code must be set before the sync, which looks it up through cart(). With an old rate of
        // 1 and a new rate of 3.5, a price of 35 becomes 10.
        double old_rate = m_rate;
        shown.currency = preferred;
        for (const Json& currency : m_till.currencies()) {
            // Lines are converted only when the preferred currency is found in the till's list,
            // since otherwise there is no new rate to convert to.
            if (commerce::as_text(currency.value("code", Json(nullptr))) != preferred) continue;
            sync_cart_currency();
            convert_cart_currency(shown, old_rate, m_rate);
            break;
        }
    }
    save_carts();
    update_cart_ui(true);
}

void CartPanel::set_delivery(bool on, const std::string& address, const std::string& phone, double fee) {
    Cart& shown = cart();
    shown.is_delivery = on;
    shown.delivery_address = address;
    shown.delivery_phone = phone;
    shown.delivery_fee = fee;
    save_carts();
    // Delivery changes the figures but no line, so the rows need no redraw.
    refresh_totals_only();
}

// The choice goes back through the till's select_customer, not straight to the panel's own.
void CartPanel::open_customer_chooser() {
    WindowContext& context = m_till.context();
    CustomerPicker::open_over(&m_till, *context.db, context.actor(),
                              {key_text("choose_customer"), key_text("search_customer"), 120, true},
                              [this](const Json& chosen) { m_till.select_customer(chosen); });
}

// Reached from the checkbox and from the details button. The dialog opens without blocking, so the
// method returns at once, and the dialog deletes itself on closing.
void CartPanel::open_delivery_details() {
    auto* dialog = new QDialog(&m_till);
    dialog->setObjectName("pos_delivery_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(key_text("delivery_details"));
    auto* form = new QFormLayout(dialog);
    auto* address = new QLineEdit(qs(cart().delivery_address), dialog);
    auto* phone = new QLineEdit(qs(cart().delivery_phone), dialog);
    auto* fee = new QLineEdit(QString::number(cart().delivery_fee), dialog);
    fee->setObjectName("pos_delivery_fee");
    form->addRow(key_text("shipping_address"), address);
    form->addRow(key_text("recipient_phone"), phone);
    form->addRow(key_text("delivery_fee"), fee);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The dialog is the context of this connection, so it ends together with the fields the lambda
    // points to.
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, address, phone, fee] {
        bool number = false;
        double value = fee->text().trimmed().toDouble(&number);
        if (!number || !std::isfinite(value)) return;  // the fee must be a number to save
        // Saving always turns delivery on, even when the dialog was opened from the details button
        // with the box unchecked.
        m_till.set_delivery(true, utf8(address->text()), utf8(phone->text()), value);
        dialog->accept();
    });
    dialog->open();
}

}  // namespace orvessa::ui::pos
