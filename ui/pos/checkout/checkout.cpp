// The checkout's flow: the guard that lets one checkout run at a time, the sales on workers, what follows a
// sale (cart, receipt, drawer) and the offer to allow negative stock after a refusal for stock.
#include "ui/pos/checkout/checkout.hpp"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "net/webstore/ecommerce_engine.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/errors.hpp"
#include "store/core/store.hpp"
#include "ui/pos/cart_view.hpp"
#include "ui/pos/checkout/checkout_text.hpp"
#include "ui/pos/checkout/device_report.hpp"
#include "ui/pos/checkout/keyed_dialog.hpp"
#include "ui/pos/checkout/receipt_service.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui::pos {

namespace {

// What a worker learnt from a sale operation.
struct SaleOutcome {
    // Zero means that no invoice was made. The UI step of run_sale decides between success and
    // refusal by this field alone.
    int64_t invoice_id = 0;
    QString error;
    // Set when the store refused for lack of stock, which leads to the negative stock offer
    // instead of a plain error.
    bool short_stock = false;
    // Set for a UserError, whose text the payment dialog's sales show without an "Unexpected
    // error" prefix.
    bool user_error = false;
};

// The products of a sale's lines, for the web store's stock push.
std::vector<int64_t> sold_products(const Json& items) {
    // Lines without an integer product id are skipped. A product on two lines is listed twice, and
    // anything but an array gives an empty list.
    std::vector<int64_t> ids;
    for (const Json& item : items.is_array() ? items : Json::array())
        if (item.is_object() && item.contains("product_id") && item["product_id"].is_number_integer())
            ids.push_back(item["product_id"].get<int64_t>());
    return ids;
}

QString no_receipt_printer_text() {
    return pair_text("لم يتم إعداد طابعة إيصالات أو درج نقود على هذا الجهاز", "No receipt printer or cash drawer is set up on this workstation");
}

}  // namespace

Checkout::Checkout(PosScreen& screen) : QObject(&screen), m_screen(screen) {
    setObjectName("pos_checkout");
    // The timer fires once per start. It clears the flags but does not cancel the worker, whose
    // result is still handled when it comes back.
    m_guard_timer.setSingleShot(true);
    m_guard_timer.setInterval(kGuardMilliseconds);
    connect(&m_guard_timer, &QTimer::timeout, this, [this] {
        // A checkout that never came back must not lock the till.
        if (m_in_progress) log::debug("POS_CHECKOUT_GUARD", "released after " + std::to_string(kGuardMilliseconds) + " ms");
        m_in_progress = false;
        m_payment_running = false;
        set_payment_buttons_enabled(true);
    });
}

Checkout& Checkout::of(PosScreen& screen) { return screen.checkout(); }

// The result tells the caller whether the key or button was consumed. The direct actions count as
// taken even when their method then declines, for example on an empty cart. A payment shortcut
// counts only while the payment dialog is visible and accepts the key.
bool Checkout::handle(CheckoutAction action, int key) {
    switch (action) {
        case CheckoutAction::Pay: open_payment(); return true;
        case CheckoutAction::FastCash: fast_cash(); return true;
        case CheckoutAction::SaveQuotation: save_quotation(); return true;
        case CheckoutAction::Reprint: reprint(); return true;
        case CheckoutAction::InvoiceDiscount: invoice_discount(); return true;
        case CheckoutAction::RedeemPoints: redeem_points(false); return true;
        case CheckoutAction::PaymentShortcut: return m_dialog && m_dialog->isVisible() && m_dialog->press(key);
    }
    return false;
}

QDialog* Checkout::payment_dialog() const { return m_dialog; }

int Checkout::start_guard() {
    // Each checkout gets a new number, and starting the timer again gives it the full 25 seconds.
    // The count begins at 0 and is raised first, so a token is at least 1 and begin_payment can
    // use 0 for a refusal.
    ++m_guard;
    m_guard_timer.start();
    return m_guard;
}

int Checkout::begin_payment() {
    // This tests m_payment_running and not m_in_progress, because the open payment dialog already
    // holds the latter and would otherwise block its own buttons.
    if (m_payment_running || m_screen.cart().items.empty()) return 0;
    m_payment_running = true;
    m_in_progress = true;
    set_payment_buttons_enabled(false);
    return start_guard();
}

std::optional<int64_t> Checkout::cart_customer_id() const {
    const Json& customer = m_screen.cart().customer;
    if (!customer.is_object()) return std::nullopt;
    return commerce::positive_id(customer.value("id", Json(nullptr)));
}

// The store call runs on a worker and `then` runs on the UI thread afterwards, also after a
// failure, when it gets a null value. Callers must therefore test for an object before using the
// row.
void Checkout::with_fresh_customer(int64_t customer_id, std::function<void(const Json&)> then) {
    Store* store = m_screen.context().db;
    Actor actor = m_screen.context().actor();
    run_in_background(this, [=]() -> std::function<void()> {
        Json fresh;
        try {
            fresh = store->call(actor, "get_customer_by_id", Json::array({customer_id}), Json::object());
        } catch (const std::exception& error) {
            log::debug("POS_CUSTOMER_REFRESH_ERR", error.what());
        }
        return [fresh, then] { then(fresh); };
    });
}

void Checkout::finish(int token) {
    // Only the newest checkout may release the till or stop the timer. If sale 4 returns after
    // sale 5 has started, token 4 no longer matches, and sale 5 keeps both its hold and its timer.
    if (token == m_guard) {
        m_in_progress = m_dialog && m_dialog->isVisible();  // an open payment dialog still holds the till
        m_guard_timer.stop();
    }
    m_payment_running = false;
    set_payment_buttons_enabled(true);
}

SaleContext Checkout::sale_context() const {
    const WindowContext& context = m_screen.context();
    SaleContext sale;
    // Branch 1 and user 1 stand in when the window has no current branch or no signed-in user, so
    // a sale carries both ids in any case.
    sale.branch_id = context.current_branch.value_or(1);
    sale.user_id = context.current_user ? context.current_user->id : 1;
    return sale;
}

// Gives the role used in permission checks. With no user, or a user without a role, it falls back
// to "cashier".
std::string Checkout::role() const {
    const WindowContext& context = m_screen.context();
    return context.current_user && !context.current_user->role.empty() ? context.current_user->role : "cashier";
}

QString Checkout::points_note() const {
    // Written as a negated comparison so that a nan counts as no points, just like zero.
    if (!(m_figures.redeemed_points > 0)) return {};
    return filled("loyalty_used_note", {{"points", QString::number(m_figures.redeemed_points, 'f', 0)},
                                        {"amount", money_text(m_figures.loyalty, qs(m_screen.currency_symbol()))}});
}

// Sells the shown cart for cash in one step, without the payment dialog. It sends the total as the
// paid amount, leaves serial numbers out of the lines and opens the drawer without printing a
// receipt.
void Checkout::fast_cash() {
    PosScreen& till = m_screen;
    CartTotals totals = till.totals();  // reads tax_rate again
    if (till.cart().items.empty()) {
        show_snack(&till, key_text("cart_empty_bang"), SnackKind::Warning);
        return;
    }
    // An open payment dialog also sets this flag, so fast cash cannot start beside it or beside
    // another running sale.
    if (m_in_progress) return;
    m_in_progress = true;
    int token = start_guard();
    // A redemption on the cart is neither subtracted nor spent by fast cash.
    m_figures = checkout_figures(totals, till.cart(), till.settings().tax_rate, FigureKind::FastCash);
    std::string notes = invoice_notes(m_figures, "", "", till.currency_symbol());
    Json kwargs = invoice_arguments(till.cart(), m_figures, sale_context(), till.exchange_rate(), "cash",
                                    m_figures.total, notes, false);
    run_sale("create_invoice", kwargs, token, [this](int64_t id) {
        after_sale(id, key_text("operation_success_fast_cash"), false, true);
    }, false);
}

// Sells with the figures already held in m_figures; it does not compute them again from the cart.
// The arguments are complete before the worker starts, so later changes to the cart do not reach
// this sale.
void Checkout::pay(const std::string& method, std::optional<double> paid_amount, const std::string& payment_note) {
    int token = begin_payment();
    if (!token) return;
    PosScreen& till = m_screen;
    // Without a given amount, cash counts as paid in full and any other method as nothing paid.
    // For a total of 80 that is 80 for cash and 0 otherwise.
    double paid = paid_amount.value_or(method == "cash" ? m_figures.total : 0);
    std::string notes = invoice_notes(m_figures, utf8(points_note()), payment_note, till.currency_symbol());
    Json kwargs = invoice_arguments(till.cart(), m_figures, sale_context(), till.exchange_rate(), method, paid,
                                    notes, true);
    const char* operation = "create_invoice";
    // Points can only be taken from a known customer, so a sale without a customer id stays an
    // ordinary create_invoice.
    if (m_figures.redeemed_points > 0 && !kwargs["customer_id"].is_null()) {
        // The points are spent in the sale's own transaction.
        operation = "create_counter_sale";
        kwargs["redeemed_points"] = m_figures.redeemed_points;
    }
    bool cash = method == "cash";
    run_sale(operation, kwargs, token, [this, cash](int64_t id) {
        after_sale(id, key_text("operation_success"), true, cash);
    }, true);
}

// Carries a sale from the UI thread to a worker and back. The worker only fills a SaleOutcome;
// flags, dialogs and messages are left to the returned function on the UI thread. The callback,
// name and arguments are held by value because this method returns before the worker is done.
void Checkout::run_sale(const char* operation, Json kwargs, int token, std::function<void(int64_t)> done,
                        bool unexpected_prefix) {
    Store* store = m_screen.context().db;
    Actor actor = m_screen.context().actor();
    std::string name = operation;
    run_in_background(this, [=, this, done = std::move(done)]() -> std::function<void()> {
        SaleOutcome outcome;
        try {
            Json id = store->call(actor, name, Json::array(), kwargs);
            // The id is stored before the web store push. Should the push throw, the error is
            // recorded but the id stays set, so the sale is still treated as made and the cashier
            // is not led to sell it twice.
            outcome.invoice_id = id.is_number_integer() ? id.get<int64_t>() : 0;
            if (!outcome.invoice_id) outcome.error = pair_text("تعذر إنشاء الفاتورة", "Failed to create invoice");
            // Queued for the web store's own worker: the sale never waits for the web.
            if (outcome.invoice_id) net::get_ecommerce_engine(*store)->push_after_sale(actor, sold_products(kwargs.value("items", Json::array())));
        } catch (const UserError& error) {
            outcome.error = error_text(error);
            outcome.user_error = true;
            outcome.short_stock = is_short_stock(error);
        } catch (const std::exception& error) {
            outcome.error = error_text(error);
            outcome.short_stock = is_short_stock(error);
        }
        return [=, this] {
            if (outcome.invoice_id) {
                // The hold is released before `done` runs. While the payment dialog is visible,
                // finish leaves m_in_progress set, and after_sale clears it once that dialog is
                // closed.
                finish(token);
                done(outcome.invoice_id);
            } else {
                // After a refusal the payment dialog may still be open. Its buttons work again and
                // it keeps holding the till, so the cashier can try another way to pay.
                finish(token);
                sale_refused(outcome.error, outcome.short_stock, outcome.user_error, unexpected_prefix);
            }
        };
    });
}

void Checkout::sale_refused(const QString& message, bool short_stock, bool user_error, bool unexpected_prefix) {
    // A shortage is handled first, whichever kind of exception reported it.
    if (short_stock) {
        offer_negative_stock(message);
        return;
    }
    QString text = message;
    // Only a UserError from the payment dialog is shown bare. Other failures there get "Unexpected
    // error: ", and fast cash, which passes false for the prefix, gets "Error: " for both kinds.
    if (!user_error || !unexpected_prefix)
        text = (unexpected_prefix ? pair_text("خطأ غير متوقع: ", "Unexpected error: ") : pair_text("خطأ: ", "Error: ")) + message;
    show_snack(&m_screen, text, SnackKind::Failure);
}

void Checkout::after_sale(int64_t invoice_id, const QString& message, bool print, bool open_drawer) {
    // Remembered before anything is printed, so reprint can repeat the receipt even when the
    // printer fails now.
    m_last_invoice = invoice_id;
    m_screen.sale_finished();
    close_payment_dialog();
    m_in_progress = false;
    run_devices(print ? std::optional<int64_t>(invoice_id) : std::nullopt, open_drawer, message);
}

// Prints the receipt, opens the drawer, or both, and reports the result. An empty success text
// means a plain reprint with no sale to announce, so a missing device service is then a warning
// and not an addition to a success message.
void Checkout::run_devices(std::optional<int64_t> print_invoice, bool open_drawer, const QString& success) {
    std::shared_ptr<ReceiptService> service = receipt_service();
    if (!print_invoice && !open_drawer) {
        show_snack(&m_screen, success, SnackKind::Success);
        return;
    }
    if (!service) {
        // Said plainly: nothing was printed and no drawer opened.
        log::debug("POS_RECEIPT", print_invoice ? "no receipt service installed; invoice " + std::to_string(*print_invoice) + " not printed"
                                                : std::string("no receipt service installed; drawer not opened"));
        show_snack(&m_screen, success.isEmpty() ? no_receipt_printer_text() : success + " — " + no_receipt_printer_text(),
                   success.isEmpty() ? SnackKind::Warning : SnackKind::Success);
        return;
    }
    if (!success.isEmpty()) show_snack(&m_screen, success, SnackKind::Success);
    // The devices' outcome replaces the sale's line with one that also says what became of the receipt.
    run_in_background(&m_screen, [service, print_invoice, open_drawer, success, screen = &m_screen,
                                  cashier = m_screen.context().actor()]() -> std::function<void()> {
        // Each device gets its own attempt, which turns an exception into a Failed outcome. A
        // printer that throws therefore does not keep the drawer shut.
        auto attempt = [](auto&& device_work) {
            try {
                return device_work();
            } catch (const std::exception& error) {
                return DeviceOutcome{DeviceOutcome::Kind::Failed, {}, error.what(), {}};
            }
        };
        std::optional<DeviceOutcome> printed, drawer;
        if (print_invoice) printed = attempt([&] { return service->print_invoice(cashier, *print_invoice); });
        if (open_drawer) drawer = attempt([&] { return service->open_drawer(cashier); });
        DeviceReport report = device_report(success, printed, drawer);
        return [report, success, screen] {
            // Nothing is shown when the report only repeats the success message already on screen.
            if (report.text.isEmpty() || (report.text == success && !report.warning)) return;
            show_snack(screen, report.text, report.warning ? SnackKind::Warning : SnackKind::Success);
        };
    });
}

void Checkout::reprint() {
    if (!m_last_invoice) {
        show_snack(&m_screen, key_text("no_invoice_to_print"), SnackKind::Warning);
        return;
    }
    // Without a service, run_devices reports the missing printer. Going there directly avoids
    // announcing a print that will not happen.
    if (!receipt_service()) {
        run_devices(m_last_invoice, false, {});
        return;
    }
    bool a4 = m_screen.settings().printer_type == "a4";
    show_snack(&m_screen, key_text(a4 ? "printing_a4_comprehensive_now" : "printing_thermal_now"), SnackKind::Info);
    run_devices(m_last_invoice, false, {});
}

void Checkout::save_quotation() {
    PosScreen& till = m_screen;
    close_payment_dialog();
    CartTotals totals = till.totals();
    if (till.cart().items.empty()) {
        show_snack(&till, key_text("cart_empty_bang"), SnackKind::Warning);
        return;
    }
    // Quotations have their own flag, separate from m_in_progress, so a second click while one is
    // being saved does nothing.
    if (m_quotation_running) return;
    m_quotation_running = true;
    CheckoutFigures figures = checkout_figures(totals, till.cart(), till.settings().tax_rate, FigureKind::Quotation);
    Json kwargs = quotation_arguments(till.cart(), figures, sale_context(), till.exchange_rate());
    Store* store = till.context().db;
    Actor actor = till.context().actor();
    run_in_background(this, [=, this]() -> std::function<void()> {
        QString number, failure;
        try {
            // The second element of the result, at index 1, is the quotation number shown to the
            // cashier.
            Json saved = store->call(actor, "create_quotation", Json::array(), kwargs);
            number = qs(saved.at(1).get<std::string>());
        } catch (const std::exception& error) {
            failure = error_text(error);
        }
        return [=, this] {
            m_quotation_running = false;
            if (!failure.isEmpty()) {
                show_snack(&m_screen, pair_text("خطأ في حفظ عرض السعر: ", "Error saving the quotation: ") + failure,
                           SnackKind::Failure);
                return;
            }
            // The cart is cleared only after a successful save; after a failure the lines stay for
            // another try.
            m_screen.clear_cart();
            show_snack(&m_screen, pair_text("تم حفظ عرض السعر رقم ", "Quotation saved, number ") + number,
                       SnackKind::Success);
        };
    });
}

// Decides what follows a sale refused for stock. If the setting is already on, the store's message
// is shown; a role without settings access gets a hint; any other role gets the dialog that turns
// the setting on.
void Checkout::offer_negative_stock(const QString& store_message) {
    if (m_offer_open) return;
    Store* store = m_screen.context().db;
    Actor actor = m_screen.context().actor();
    std::string user_role = role();
    run_in_background(this, [=, this]() -> std::function<void()> {
        bool allowed = false, already_on = false;
        try {
            // Read before the permission. If the permission check then throws, already_on keeps
            // its value and allowed stays false, so the dialog is not offered.
            already_on = store->get_setting("allow_negative_stock", "0").value_or("0") == "1";
            // Only a role that may change the settings is offered to change this one.
            allowed = store->call(actor, "check_permission", Json::array({user_role, "settings_access"}), Json::object())
                          .get<bool>();
        } catch (const std::exception& error) {
            log::debug("POS_NEGATIVE_STOCK_OFFER_ERR", error.what());
        }
        return [=, this] {
            if (already_on) {
                show_snack(&m_screen, store_message.isEmpty() ? key_text("allow_negative_stock") : store_message,
                           SnackKind::Failure);
            } else if (!allowed) {
                show_snack(&m_screen, store_message + "\n" +
                               pair_text("مخزون غير كافٍ. يمكنك تفعيل البيع السالب من الإعدادات.",
                                         "Insufficient stock. You can enable negative stock from Settings."),
                           SnackKind::Failure);
            } else {
                show_negative_stock_offer(store_message);
            }
        };
    });
}

void Checkout::show_negative_stock_offer(const QString& store_message) {
    // Tested again because two refusals can both pass the first test while their workers run; the
    // second to arrive must not open another dialog.
    if (m_offer_open) return;
    m_offer_open = true;
    auto* dialog = new QDialog(&m_screen);
    dialog->setObjectName("pos_negative_stock_offer");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(pair_text("نفاد/نقص المخزون", "Insufficient stock"));
    auto* column = new QVBoxLayout(dialog);
    QString question = pair_text("لا يوجد مخزون كافٍ لإتمام البيع. هل تريد تفعيل البيع السالب الآن؟",
                                 "Stock is insufficient to complete this sale. Do you want to enable negative stock now?") +
                       "\n" + pair_text("سيتم حفظ الخيار مباشرة في الإعدادات.", "This will be saved directly in Settings.");
    auto* text = new QLabel(question, dialog);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* detail = new QLabel(store_message, dialog);
    detail->setWordWrap(true);
    detail->setProperty("variant", "error");
    column->addWidget(detail);
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(pair_text("إلغاء", "Cancel"), dialog);
    cancel->setObjectName("pos_negative_stock_cancel");
    auto* enable = new QPushButton(pair_text("تفعيل الآن", "Enable now"), dialog);
    enable->setObjectName("pos_negative_stock_enable");
    enable->setProperty("variant", "pay_credit");
    row->addWidget(cancel);
    row->addWidget(enable);
    column->addLayout(row);
    // The finished signal comes after accept, reject and Escape alike, so the flag is cleared
    // however the dialog ends.
    connect(dialog, &QDialog::finished, this, [this] { m_offer_open = false; });
    connect(cancel, &QPushButton::clicked, dialog, [this, dialog, store_message, question] {
        dialog->reject();
        show_snack(&m_screen, store_message.isEmpty() ? question : store_message, SnackKind::Failure);
    });
    connect(enable, &QPushButton::clicked, dialog, [this, dialog] {
        Store* store = m_screen.context().db;
        Actor actor = m_screen.context().actor();
        // The dialog closes before the setting is written; success or failure is reported by a
        // message. The refused sale is not repeated, so the cashier has to start it again.
        dialog->accept();
        run_in_background(this, [store, actor, this]() -> std::function<void()> {
            QString failure;
            try {
                store->call(actor, "set_setting", Json::array({"allow_negative_stock", "1"}), Json::object());
            } catch (const std::exception& error) {
                failure = error_text(error);
            }
            return [failure, this] {
                if (failure.isEmpty())
                    show_snack(&m_screen, pair_text("تم تفعيل البيع السالب وحفظه في الإعدادات",
                                                    "Negative stock enabled and saved in Settings"),
                               SnackKind::Success);
                else
                    show_snack(&m_screen, failure, SnackKind::Failure);
            };
        });
    });
    dialog->open();
}

}  // namespace orvessa::ui::pos
