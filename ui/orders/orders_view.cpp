/*
 * Shows the delivery orders in a table and moves them between shipping states. load() reads the
 * orders into m_orders and fill() rebuilds the table from that copy, so typing a search or
 * changing the filter makes no store call. A row button leads to change_state(), which either
 * updates the shipping state or hands the cancelling or returning of a live order to
 * return_whole_order(); both load again after success. The details dialog reads its invoice afresh
 * instead of using m_orders.
 */
#include "ui/orders/orders_view.hpp"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/catalog/catalog_support.hpp"
#include "ui/common/row_text.hpp"
#include "store/core/store.hpp"
#include "ui/orders/order_states.hpp"
#include "ui/common/message_line.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {
namespace {

// The order must match the header labels set in the constructor. kColumns stands last so that its
// value, 8, is the number of columns.
enum Column { kNumber, kCustomer, kPhone, kAddress, kTotal, kStatus, kDate, kActions, kColumns };

// The filter, the counts, the badges and the row actions take the state through here, so a stored
// "none" and an empty text behave alike as "pending".
std::string state_of(const Json& order) { return orders::normalized_state(row_text(order, "shipping_status")); }

// Text outside the six known states gets the "none" label, so an unexpected stored value is not
// passed to key_text as a key.
QString state_label(const std::string& state) {
    static const char* known[] = {"pending", "preparing", "shipped", "delivered", "returned", "cancelled"};
    for (const char* key : known)
        if (state == key) return key_text(key);
    return key_text("none");
}

// "return_order" and "cancel" have their own text pair; other names, such as "ship_order", serve
// directly as translation keys.
QString action_label(const std::string& name) {
    if (name == "return_order") return pair_text("إرجاع الطلب", "Return order");
    if (name == "cancel") return pair_text("إلغاء", "Cancel");
    return key_text(name);
}

QString money(double amount) { return qs(devices::format_currency(amount)); }

}  // namespace

OrdersView::OrdersView(const ScreenArgs& args) : BackofficeScreen(args, "orders_view") {
    add_title("تتبع الطلبات", "Order Tracking");
    auto* top = new QHBoxLayout();
    m_search = new QLineEdit(this);
    m_search->setObjectName("orders_search");
    texts().bind_custom(m_search, [this] { m_search->setPlaceholderText(key_text("search") + "..."); });
    m_status = new QComboBox(this);
    m_status->setObjectName("orders_status");
    // Items start without text and keep the untranslated state as their data. fill() compares that
    // data, so the filter does not depend on the language. "all" is added first and is therefore
    // the initial choice.
    for (const char* key : {"all", "pending", "preparing", "shipped", "delivered", "cancelled"}) m_status->addItem(QString(), key);
    texts().bind_custom(m_status, [this] {
        for (int i = 0; i < m_status->count(); ++i) m_status->setItemText(i, key_text(utf8(m_status->itemData(i).toString())));
    });
    top->addWidget(m_search, 1);
    top->addWidget(m_status);
    QPushButton* refresh = row_button(top, "orders_refresh", "تحديث", "Refresh", "plain");
    body()->addLayout(top);

    auto* cards = new QHBoxLayout();
    // Each tuple carries the address of a member pointer, so one loop body builds both cards and
    // leaves the count label in m_pending or m_delivered for fill() to write to.
    for (auto [label, key, name] : {std::tuple{&m_pending, "pending_orders", "orders_pending_count"},
                                    std::tuple{&m_delivered, "delivered_today", "orders_delivered_count"}}) {
        auto* card = new QFrame(this);
        set_variant(card, "card");
        auto* column = new QVBoxLayout(card);
        auto* caption = new QLabel(card);
        set_variant(caption, "caption");
        texts().bind_key(caption, "text", key);
        *label = new QLabel("0", card);
        (*label)->setObjectName(name);
        set_variant(*label, "figure");
        column->addWidget(caption);
        column->addWidget(*label);
        cards->addWidget(card);
    }
    body()->addLayout(cards);
    m_message = new QLabel(this);
    m_message->setObjectName("orders_message");
    m_message->setWordWrap(true);
    m_message->hide();
    body()->addWidget(m_message);

    m_table = new QTableWidget(0, kColumns, this);
    m_table->setObjectName("orders_table");
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The other columns share the width, while this one follows its buttons, whose number differs
    // by state.
    m_table->horizontalHeader()->setSectionResizeMode(kActions, QHeaderView::ResizeToContents);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body()->addWidget(m_table, 1);
    // Badges, buttons and tooltips get their language while the rows are built, so new headers
    // alone would leave the old words in the rows. fill() reads both filters and writes both
    // counts, so this binding must come after they are created.
    texts().bind_custom(m_table, [this] {
        m_table->setHorizontalHeaderLabels({"#", key_text("customer_name"), key_text("phone"), key_text("address"),
                                            key_text("total"), key_text("status"), key_text("date"), key_text("actions")});
        fill();
    });

    // Connected only now that the table exists, because fill() works on it.
    connect(m_search, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    load();
}

void OrdersView::load() {
    // Every delivery order is read: a stored "none" or empty state counts as pending here, which the store's
    // exact filter would miss. The filter and the search then work on what was read.
    run_calls({{"get_delivery_orders", Json::array({"all"}), {}}}, [this](const Json& results) {
        // A result that is not an array becomes an empty list, so fill() can loop over m_orders
        // without checking it.
        m_orders = results[0].is_array() ? results[0] : Json::array();
        fill();
    });
}

// Works in two passes: the orders that match the filters are copied to shown, then the counts and
// the table rows are made from that copy. m_orders itself stays complete for the next filter
// change.
void OrdersView::fill() {
    const std::string wanted = utf8(m_status->currentData().toString());
    const QString search = m_search->text().trimmed().toLower();
    Json shown = Json::array();
    for (const Json& order : m_orders) {
        if (wanted != "all" && state_of(order) != wanted) continue;
        // The search may match the invoice number or the customer name, ignoring case. With
        // "preparing" chosen and "12" typed, a shipped order numbered 112 already fails the state
        // test, while a preparing order with that number stays.
        if (!search.isEmpty() && !qs(row_text(order, "invoice_number")).toLower().contains(search) &&
            !qs(row_text(order, "customer_name")).toLower().contains(search))
            continue;
        shown.push_back(order);
    }
    // Each comparison adds 1 or 0. The counts follow the filters: with "shipped" chosen, both are
    // 0.
    int pending = 0, delivered = 0;
    for (const Json& order : shown) {
        pending += state_of(order) == "pending";
        delivered += state_of(order) == "delivered";
    }
    m_pending->setText(QString::number(pending));
    m_delivered->setText(QString::number(delivered));

    // Going down to zero rows first removes the old items and cell widgets, so no button of an
    // earlier filling stays in a reused row.
    m_table->setRowCount(0);
    m_table->setRowCount(static_cast<int>(shown.size()));
    for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
        const Json& order = shown[static_cast<size_t>(row)];
        // Every order needs an "id" that converts to an integer, otherwise get throws. The
        // handlers below keep this id and not the row, because a row number can mean another order
        // after the next filling.
        const int64_t id = order["id"].get<int64_t>();
        const std::string state = state_of(order);
        const QString number = qs(row_text(order, "invoice_number"));
        auto set = [this, row](int column, const QString& text) { m_table->setItem(row, column, new QTableWidgetItem(text)); };
        set(kNumber, number);
        auto* copy = new QPushButton("⧉", m_table);
        copy->setObjectName("order_copy");
        copy->setFlat(true);
        copy->setToolTip(pair_text("نسخ الرقم", "Copy number"));
        // The number is captured by value because the click comes after this pass of the loop has
        // ended.
        connect(copy, &QPushButton::clicked, this, [this, number] {
            QApplication::clipboard()->setText(number);
            say(pair_text("تم نسخ: ", "Copied: ") + number, SnackKind::Info);
        });
        auto* number_cell = new QWidget(m_table);
        auto* number_row = new QHBoxLayout(number_cell);
        number_row->setContentsMargins(4, 0, 4, 0);
        auto* number_label = new QLabel(number, number_cell);
        number_row->addWidget(number_label, 1);
        number_row->addWidget(copy);
        m_table->setCellWidget(row, kNumber, number_cell);
        const std::string customer = row_text(order, "customer_name");
        set(kCustomer, customer.empty() ? key_text("none") : qs(customer));
        std::string phone = row_text(order, "shipping_phone");
        // The phone given for the delivery comes first; the customer's own is the fallback, and
        // "-" shows when both are empty.
        if (phone.empty()) phone = row_text(order, "customer_phone");
        set(kPhone, qs(phone.empty() ? "-" : phone));
        const std::string address = row_text(order, "shipping_address");
        set(kAddress, qs(address.empty() ? "-" : address));
        set(kTotal, money(commerce::row_number(order, "total")));
        auto* badge = new QLabel(state_label(state), m_table);
        badge->setAlignment(Qt::AlignCenter);
        set_variant(badge, orders::badge_variant(state));
        m_table->setCellWidget(row, kStatus, badge);
        set(kDate, qs(row_text(order, "created_at").substr(0, 16)));

        auto* actions = new QWidget(m_table);
        actions->setObjectName("order_actions_" + QString::number(id));
        auto* buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(2, 0, 2, 0);
        auto* details = new QPushButton("👁", actions);
        details->setObjectName("order_details");
        details->setToolTip(key_text("order_details"));
        connect(details, &QPushButton::clicked, this, [this, id] { show_details(id); });
        buttons->addWidget(details);
        // A "pending" order gets "start_preparing" and "cancel" here, a "delivered" one only
        // "return_order". The target decides the look: ending an order is "danger", moving it
        // forward is "primary".
        for (const orders::OrderAction& action : orders::actions_for(state)) {
            auto* button = new QPushButton(action_label(action.name), actions);
            button->setObjectName(qs("order_" + action.name));
            set_variant(button, action.target == "cancelled" || action.target == "returned" ? "danger" : "primary");
            // The action is copied into the handler, since the vector it comes from is gone once
            // the loop ends.
            connect(button, &QPushButton::clicked, this,
                    [this, id, action] { change_state(id, action.target, action.payment_received); });
            buttons->addWidget(button);
        }
        m_table->setCellWidget(row, kActions, actions);
    }
}

void OrdersView::say(const QString& text, SnackKind kind) {
    show_message_line(m_message, text, kind);
}

// Looks up the present state in m_orders, as last loaded, to choose between a plain state update
// and a full return. An id that is not in the list leaves current empty, which counts as a live
// order.
void OrdersView::change_state(int64_t invoice_id, const std::string& target, bool payment_received) {
    std::string current;
    for (const Json& order : m_orders)
        if (order["id"] == invoice_id) current = state_of(order);
    // "delivered" to "returned" goes through return_whole_order. An order that is already
    // cancelled or returned takes the plain update, so no second return is created for the same
    // goods.
    const bool ends_live_order =
        (target == "cancelled" || target == "returned") && current != "cancelled" && current != "returned";
    if (ends_live_order) return return_whole_order(invoice_id, target);
    run_calls({{"update_invoice_shipping", Json::array({invoice_id, target, payment_received}), {}}},
              [this, target](const Json& results) {
                  // Only a literal true counts as success; for any other result the table stays as
                  // it was and the failure is shown.
                  if (results[0] == true) {
                      say(key_text("success") + ": " + state_label(target), SnackKind::Success);
                      load();
                  } else {
                      say(key_text("operation_failed"), SnackKind::Failure);
                  }
              });
}

// Takes the store and the actor before the work starts, so the work lambda holds only values and
// the store pointer and does not touch this or a widget. Messages and reloading are left to the
// two handlers after it.
void OrdersView::return_whole_order(int64_t invoice_id, const std::string& target) {
    Store* store = context().db;
    Actor actor = context().actor();
    const std::string reason = target == "cancelled" ? "إلغاء طلب توصيل" : "إرجاع طلب توصيل بعد الاستلام";
    run_work(
        [store, actor, invoice_id, target, reason]() -> Json {
            auto call = [&](const char* name, Json args, Json kwargs = Json::object()) {
                return store->call(actor, name, std::move(args), std::move(kwargs));
            };
            Json invoice = call("get_invoice_by_id", Json::array({invoice_id}));
            // Throwing here leaves the work before a return or a state has been written.
            if (!invoice.is_object()) throw std::runtime_error("الفاتورة غير موجودة");
            Json items = Json::array();
            // Each line goes back with its full quantity and its invoiced price and total, so the
            // return mirrors the invoice and not the present product prices.
            for (const Json& line : call("get_invoice_items", Json::array({invoice_id})))
                items.push_back({{"product_id", line["product_id"]}, {"quantity", line["quantity"]},
                                 {"unit_price", line["unit_price"]}, {"total", line["total"]}});
            // Decides how the refund is made. With paid_amount 0 and method "cash" the refund is
            // "credit", since no money came in; with paid_amount 50 it is "cash". A paid invoice
            // without a method also falls back to "credit".
            const bool unpaid = commerce::row_number(invoice, "paid_amount") <= 0;
            std::string method = row_text(invoice, "payment_method");
            std::string currency = row_text(invoice, "currency_code");
            const double rate = commerce::row_number(invoice, "exchange_rate");
            call("create_return", Json::array(),
                 {{"invoice_id", invoice_id}, {"branch_id", invoice["branch_id"]}, {"user_id", nullptr},
                  {"customer_id", invoice["customer_id"]}, {"items", items}, {"total", invoice["total"]},
                  {"refund_method", unpaid || method.empty() ? "credit" : method}, {"reason", reason},
                  {"currency_code", currency.empty() ? "ILS" : currency}, {"exchange_rate", rate > 0 ? rate : 1.0}});
            // The states follow the return, so if create_return throws, the order keeps its old
            // state and its row still offers the action. Both the shipping state and the invoice
            // status receive the target.
            call("update_invoice_shipping", Json::array({invoice_id, target, false}));
            call("update_invoice_status", Json::array({invoice_id, target}));
            return true;
        },
        [this, target](const Json&) {
            say(qs(target == "cancelled" ? "✅ تم إلغاء الطلب وإرجاع الكميات" : "✅ تم إرجاع الطلب وتحديث المخزون"),
                SnackKind::Success);
            load();
        },
        [this](const QString& message) { say("❌ خطأ أثناء الإجراء: " + message, SnackKind::Failure); });
}

// The results come in the order of the calls: the invoice first, then its lines. An invoice that
// is not an object ends in a failure message before a dialog is created.
void OrdersView::show_details(int64_t invoice_id) {
    run_calls({{"get_invoice_by_id", Json::array({invoice_id}), {}}, {"get_invoice_items", Json::array({invoice_id}), {}}},
              [this](const Json& results) {
                  const Json& invoice = results[0];
                  if (!invoice.is_object()) return say(key_text("operation_failed"), SnackKind::Failure);
                  const std::string state = orders::normalized_state(row_text(invoice, "shipping_status"));
                  auto* dialog = new QDialog(this);
                  dialog->setObjectName("order_details_dialog");
                  // The dialog deletes itself on closing; without this, each opened one would stay
                  // as a child of the screen until the screen goes.
                  dialog->setAttribute(Qt::WA_DeleteOnClose);
                  dialog->setWindowTitle(key_text("order_details") + ": " + qs(row_text(invoice, "invoice_number")));
                  dialog->setMinimumWidth(460);
                  auto* column = new QVBoxLayout(dialog);
                  auto line = [](const std::string& text) { return qs(text.empty() ? "-" : text); };
                  std::string phone = row_text(invoice, "shipping_phone");
                  if (phone.empty()) phone = row_text(invoice, "customer_phone");
                  column->addWidget(new QLabel(key_text("customer_name") + ": " + line(row_text(invoice, "customer_name")), dialog));
                  column->addWidget(new QLabel(key_text("phone") + ": " + line(phone), dialog));
                  column->addWidget(new QLabel(key_text("address") + ": " + line(row_text(invoice, "shipping_address")), dialog));

                  // Four steps; a cancelled or returned order shows its end in the fourth place.
                  auto* progress = new QHBoxLayout();
                  const bool ended = state == "cancelled" || state == "returned";
                  // An ended order replaces "delivered" in the last place, so the loop below can
                  // treat all states alike.
                  const std::string steps[] = {"pending", "preparing", "shipped", ended ? state : "delivered"};
                  const int reached = orders::progress_steps(state);
                  for (int step = 0; step < 4; ++step) {
                      auto* label = new QLabel(state_label(steps[step]), dialog);
                      label->setObjectName(QString("order_step_%1").arg(step + 1));
                      label->setAlignment(Qt::AlignCenter);
                      // For "shipped", reached is 3: steps 1 to 3 get "badge_info" and step 4
                      // "badge_neutral". For "cancelled", reached is 4: steps 1 to 3 get
                      // "badge_info" and the last "badge_danger".
                      const bool current = step + 1 == reached;
                      const char* variant = step + 1 > reached ? "badge_neutral"
                                            : !current         ? "badge_info"
                                            : state == "delivered" ? "badge_success"
                                            : state == "cancelled" ? "badge_danger"
                                            : state == "returned"  ? "badge_muted"
                                                                   : "badge_info";
                      set_variant(label, variant);
                      label->setProperty("reached", step + 1 <= reached);
                      progress->addWidget(label);
                  }
                  column->addLayout(progress);

                  auto* lines = new QGridLayout();
                  int row = 0;
                  for (const Json& item : results[1]) {
                      // The 'g' format drops trailing zeros, so a quantity of 2.0 shows as "2x"
                      // and 2.5 as "2.5x".
                      lines->addWidget(new QLabel(QString::number(commerce::row_number(item, "quantity"), 'g', 10) + "x " +
                                                     qs(row_text(item, "product_name")), dialog), row, 0);
                      // row advances only here, after both cells of the line have used it.
                      lines->addWidget(new QLabel(money(commerce::row_number(item, "total")), dialog), row++, 1);
                  }
                  column->addLayout(lines);
                  column->addWidget(new QLabel(pair_text("رسوم التوصيل: ", "Delivery fee: ") + money(commerce::row_number(invoice, "delivery_fee")), dialog));
                  auto* total = new QLabel(key_text("total") + ": " + money(commerce::row_number(invoice, "total")), dialog);
                  set_variant(total, "figure");
                  column->addWidget(total);
                  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
                  // The Close button has the reject role, so it reports through rejected and not
                  // accepted.
                  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
                  column->addWidget(buttons);
                  // open() returns at once, so the dialog must live on the heap and cannot be a
                  // local variable.
                  dialog->open();
              });
}

}  // namespace orvessa::ui
