// The till's checkout: one per till screen. It turns the shown cart into an invoice by the payment dialog,
// fast cash, credit, another currency or a mixed payment; saves quotations; applies the invoice discount and
// loyalty points; reprints the last invoice; and offers negative stock after a sale refused for stock.
// Only one checkout runs at a time; the store work runs on workers.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "store/core/json.hpp"
#include "ui/pos/checkout/checkout_figures.hpp"
#include "ui/pos/checkout/checkout_action.hpp"

class QDialog;
class QPushButton;

namespace orvessa::ui::pos {

class KeyedDialog;
class PosScreen;

class Checkout : public QObject {
    Q_OBJECT
public:
    explicit Checkout(PosScreen& screen);
    // The till's own checkout.
    static Checkout& of(PosScreen& screen);

    // True when the action was taken.
    bool handle(CheckoutAction action, int key);

    void open_payment();
    void fast_cash();
    void save_quotation();
    void reprint();
    void invoice_discount();
    void redeem_points(bool from_payment);

    // The ways to pay from the payment dialog.
    void pay(const std::string& method, std::optional<double> paid_amount = std::nullopt,
             const std::string& payment_note = {});
    void pay_credit();
    void pay_other_currency();
    void pay_mixed();

    bool in_progress() const { return m_in_progress; }
    std::optional<int64_t> last_invoice_id() const { return m_last_invoice; }
    const CheckoutFigures& figures() const { return m_figures; }
    QDialog* payment_dialog() const;

    // A checkout that never returns releases the till after this long.
    static constexpr int kGuardMilliseconds = 25000;

private:
    int start_guard();
    // Marks a payment of the dialog as running and returns its guard token; 0 when one already runs or the
    // cart is empty (a second click or key).
    int begin_payment();
    std::optional<int64_t> cart_customer_id() const;
    // Reads the shown cart's customer again on a worker; `then` gets the fresh row (null when unreadable).
    void with_fresh_customer(int64_t customer_id, std::function<void(const Json&)> then);
    void finish(int token);
    SaleContext sale_context() const;
    std::string role() const;
    void show_payment_dialog();
    void set_payment_buttons_enabled(bool enabled);
    void close_payment_dialog();
    // Runs a sale operation on a worker; `done` gets the new invoice id on the UI thread.
    void run_sale(const char* operation, Json kwargs, int token, std::function<void(int64_t)> done,
                  bool unexpected_prefix);
    void after_sale(int64_t invoice_id, const QString& message, bool print, bool open_drawer);
    void sale_refused(const QString& message, bool short_stock, bool user_error, bool unexpected_prefix);
    void offer_negative_stock(const QString& store_message);
    void show_negative_stock_offer(const QString& store_message);
    void run_devices(std::optional<int64_t> print_invoice, bool open_drawer, const QString& success);
    void choose_customer(const QString& title, const QString& hint, int limit, std::function<void(const Json&)> chosen);
    void finish_mixed(const Json& collection, const std::string& notes, double cash);
    QString points_note() const;

    PosScreen& m_screen;
    bool m_in_progress = false;
    bool m_payment_running = false;
    bool m_quotation_running = false;
    bool m_offer_open = false;
    int m_guard = 0;
    QTimer m_guard_timer;
    CheckoutFigures m_figures;
    QPointer<KeyedDialog> m_dialog;
    std::optional<int64_t> m_last_invoice;
};

}  // namespace orvessa::ui::pos
