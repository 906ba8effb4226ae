// The quick order's customer choice and its checkout: cash, credit, and the quick mixed payment, each one
// invoice saved whole by the store, printed in the background.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "ui/common/row_text.hpp"
#include "store/core/store.hpp"
#include "store/core/text.hpp"
#include "ui/pos/checkout/receipt_service.hpp"
#include "ui/quick_orders/quick_mixed_payment.hpp"
#include "ui/quick_orders/quick_orders_view.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

// Turns the current order into a sale. The search text or a quick-add dialog settles the customer,
// sale_arguments() freezes the order's figures into one JSON object, and cash, credit and mixed
// payment all start from it once ready_to_pay() agrees. Cash and credit check the stock and create
// the invoice in one worker job; mixed payment hands the same object to its own dialog. Both ways
// end in after_sale(), which sends the receipt off, empties the order and reloads the base data.
// Choosing or dropping a customer also reprices the order, because prices are asked per customer.
void QuickOrdersView::select_customer_by_search() {
    const QString wanted = m_customer_search->text().trimmed().toLower();
    if (wanted.isEmpty()) {
        // Dropped before reprice(), which reads customer_id() to decide whose prices to ask for;
        // here it must find none.
        m_customer.reset();
        reprice();
        update_customer_suggestions();
        refresh_order();
        return;
    }
    if (!m_customer_matches.empty()) {
        // Two lookups: the highlight is a position in m_customer_matches, and that entry is an
        // index into m_customers. With matches {4, 9} and highlight 1, customer 9 is chosen.
        select_customer(m_customers[m_customer_matches[static_cast<size_t>(m_customer_highlight)]]);
        return;
    }
    // With no suggestions on show, the whole list is searched, and the first row whose name or
    // phone contains the text wins.
    for (const Json& customer : m_customers) {
        if (qs(row_text(customer, "name")).toLower().contains(wanted) || qs(row_text(customer, "phone")).toLower().contains(wanted)) {
            select_customer(customer);
            return;
        }
    }
    say(pair_text("لم يتم العثور على العميل", "Customer not found"), SnackKind::Warning);
}

// Makes the row the order's customer. m_customer has to be set before reprice(), which both asks
// for prices under that id and later compares its answer against it.
void QuickOrdersView::select_customer(const Json& customer) {
    m_customer = customer;
    // setText() emits textChanged; without the flag that handler would run its own customer check
    // and rebuild the suggestions in the middle of the selection.
    m_copying_suggestion = true;
    m_customer_search->setText(qs(row_text(customer, "name")));
    m_copying_suggestion = false;
    // Clearing the matches and then redrawing is what hides the suggestion box.
    m_customer_matches.clear();
    show_customer_suggestions();
    reprice();
    refresh_order();
}

// Adds a customer from a name and an optional phone, then chooses it for the order. The dialog
// stays open with the message when the name is blank or the store refuses.
void QuickOrdersView::open_quick_customer() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName("quick_customer_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(pair_text("إضافة عميل سريع", "Quick add customer"));
    dialog->setFixedWidth(340);
    auto* form = new QFormLayout(dialog);
    auto* name = new QLineEdit(dialog);
    name->setObjectName("customer_name");
    auto* phone = new QLineEdit(dialog);
    phone->setObjectName("phone");
    auto* error = new QLabel(dialog);
    set_variant(error, "error");
    error->hide();
    form->addRow(key_text("customer_name"), name);
    form->addRow(key_text("phone"), phone);
    form->addRow(error);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Save)->setObjectName("quick_customer_save");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, name, phone, error] {
        // Trimmed first, so a name of spaces counts as empty.
        const std::string customer = trim_text(utf8(name->text()));
        if (customer.empty()) {
            error->setText(pair_text("اسم العميل مطلوب", "Customer name is required"));
            error->show();
            return;
        }
        const std::string number = trim_text(utf8(phone->text()));
        // The two calls go together so that the list is read after the insert; results[1] is that
        // list. A blank phone is sent as null, not as an empty string.
        run_calls({{"add_customer", Json::array({customer, number.empty() ? Json(nullptr) : Json(number)}),
                    {{"preferred_currency", m_currency}}},
                   {"get_all_customers", Json::array(), Json::object()}},
                  [this, dialog, customer](const Json& results) {
                      // The fresh list has to be in place before the new row is looked up in it by
                      // the same trimmed name that was saved.
                      m_customers = results[1];
                      for (const Json& row : m_customers)
                          if (row_text(row, "name") == customer) select_customer(row);
                      dialog->accept();
                  },
                  [error](const QString& message) {
                      error->setText(message);
                      error->show();
                  });
    });
    // open() returns at once, so the focus can still be set below and the outcome arrives through
    // the connected signals.
    dialog->open();
    name->setFocus();
}

// Asks for a new quantity for one line. The index comes from a queued button click, so it is
// checked again before the line is read.
void QuickOrdersView::edit_line_quantity(size_t index) {
    if (index >= m_order.lines().size()) return;
    auto* dialog = new QDialog(this);
    dialog->setObjectName("quick_line_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(pair_text("تعديل كمية الصنف", "Edit item quantity"));
    auto* column = new QVBoxLayout(dialog);
    auto* field = new QLineEdit(qs(quick_orders::quantity_text(m_order.lines()[index].quantity)), dialog);
    field->setObjectName("line_quantity");
    auto* error = new QLabel(dialog);
    set_variant(error, "error");
    error->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, dialog);
    column->addWidget(new QLabel(qs(m_order.lines()[index].name), dialog));
    column->addWidget(field);
    column->addWidget(error);
    column->addWidget(buttons);
    // The line is remembered by product, not by index: the order is searched again on Save, when
    // the positions may differ.
    const int64_t product = m_order.lines()[index].product_id;
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, field, error, product] {
        bool number = false;
        const double quantity = field->text().trimmed().toDouble(&number);
        // Written as !(quantity > 0) so that NaN is refused as well; a test for quantity <= 0
        // would let it through.
        if (!number || !(quantity > 0)) {
            error->setText(pair_text("الكمية يجب أن تكون أكبر من صفر", "Quantity must be greater than zero"));
            error->show();
            return;
        }
        for (size_t line = 0; line < m_order.lines().size(); ++line) {
            if (m_order.lines()[line].product_id != product) continue;
            m_order.set_quantity(line, quantity);
            // Follows set_quantity(), because reprice() sends the quantity it finds in the line
            // and the price may depend on it.
            reprice(product);
        }
        refresh_order();
        dialog->accept();
    });
    dialog->open();
}

// The gate shared by all payment buttons; it tells the user why when it refuses.
bool QuickOrdersView::ready_to_pay() {
    if (m_order.empty()) {
        say(pair_text("لا توجد أصناف في الطلبية", "No items in order"), SnackKind::Warning);
        return false;
    }
    // While a price request is out, the lines may still carry the price of an earlier quantity or
    // customer, and an invoice made now would keep it.
    if (m_pricing_running > 0) {
        say(pair_text("⏳ جاري تحديث الأسعار، حاول بعد لحظة", "⏳ Prices are being updated, try again in a moment"),
            SnackKind::Info);
        return false;
    }
    return true;
}

// Builds the part of the invoice that the payment kinds share. The paid amount and payment method
// are left to the caller, so the result is not a full invoice by itself.
Json QuickOrdersView::sale_arguments(const std::string& notes_suffix) const {
    quick_orders::OrderFigures figures = m_order.figures(m_tax_rate);
    Json items = Json::array();
    for (const quick_orders::OrderLine& line : m_order.lines())
        items.push_back({{"product_id", line.product_id}, {"quantity", line.quantity}, {"unit_price", line.unit_price},
                         {"total", line.total}, {"discount", 0}});
    const std::string notes = trim_text(utf8(m_notes->text()) + " | " + notes_suffix);
    Json arguments = {{"branch_id", current_branch_id(context())},
                      {"user_id", context().current_user ? context().current_user->id : 1},
                      {"customer_id", customer_id() ? Json(*customer_id()) : Json(nullptr)},
                      {"items", items},
                      {"subtotal", figures.subtotal},
                      {"discount_type", "amount"},
                      {"discount_value", 0},
                      {"tax_rate", m_tax_rate},
                      {"tax_amount", figures.tax},
                      {"total", figures.total},
                      {"notes", notes},
                      {"order_type", "sale"},
                      {"currency_code", m_currency},
                      {"exchange_rate", m_rate}};
    // The "No project" entry carries an invalid QVariant, so without a project neither project_id
    // nor site_name is added.
    const QVariant project = m_project->currentData();
    if (project.isValid()) {
        for (const Json& row : m_projects) {
            if (row["id"].get<int64_t>() != project.toLongLong()) continue;
            arguments["project_id"] = row["id"];
            // The site code is preferred and the project's name stands in for it: an empty code
            // with the name "Tower" gives site_name "Tower".
            std::string site = row_text(row, "site_code");
            arguments["site_name"] = site.empty() ? row_text(row, "name") : site;
        }
    }
    return arguments;
}

// Cash and credit differ in the paid amount and method: for a total of 50, cash records 50 paid
// and credit records 0.
void QuickOrdersView::pay(bool credit) {
    if (!ready_to_pay()) return;
    // Refused before any store call: a debt needs someone to owe it.
    if (credit && !customer_id()) {
        say(pair_text("الرجاء اختيار عميل أولاً", "Please select customer first"), SnackKind::Warning);
        return;
    }
    Json arguments = sale_arguments("Quick Orders");
    const double total = arguments["total"].get<double>();
    arguments["paid_amount"] = credit ? 0.0 : total;
    arguments["payment_method"] = credit ? "credit" : "cash";
    arguments["is_posted"] = true;
    // Everything the worker needs is copied out here, so its lambda captures neither the view nor
    // its widgets.
    Json stock_lines = arguments["items"];
    Store* store = context().db;
    Actor actor = context().actor();
    const int64_t branch = arguments["branch_id"].get<int64_t>();
    run_work(
        [store, actor, arguments, stock_lines, branch]() -> Json {
            Json check = store->call(actor, "validate_stock_for_items", Json::array({stock_lines, branch}), Json::object());
            // A refusal is an array that starts with false, with an optional text after it. It
            // returns before create_invoice, so a refused sale leaves no invoice.
            if (check.is_array() && check[0] == false) {
                std::string message = check.size() > 1 && check[1].is_string() ? check[1].get<std::string>() : "";
                return {{"refused", message}};
            }
            return {{"invoice_id", store->call(actor, "create_invoice", Json::array(), arguments)}};
        },
        [this](const Json& result) {
            // The refusal comes back as a normal result, not as an exception, so its text can be
            // translated here or replaced by a general one when empty.
            if (result.contains("refused")) {
                std::string message = result["refused"].get<std::string>();
                say(message.empty() ? pair_text("مخزون غير كافٍ", "Insufficient stock") : tr_text(message), SnackKind::Failure);
                return;
            }
            after_sale(result["invoice_id"].get<int64_t>());
        },
        [this](const QString& message) { say(message, SnackKind::Failure); });
}

// Needs a customer, as credit does. The dialog gets its own set of terms, and its invoice_created
// signal joins the path that cash and credit take.
void QuickOrdersView::open_mixed_payment() {
    if (!ready_to_pay()) return;
    if (!customer_id()) {
        say(pair_text("الدفع المركب يحتاج اختيار عميل", "Mixed payment requires selected customer"), SnackKind::Warning);
        return;
    }
    QuickMixedPayment::Terms terms;
    terms.arguments = sale_arguments("Quick Orders Mixed");
    terms.currencies = m_currencies;
    terms.currency = m_currency;
    terms.rate = m_rate;
    auto* dialog = new QuickMixedPayment(this, std::move(terms));
    connect(dialog, &QuickMixedPayment::invoice_created, this, [this](qlonglong id) { after_sale(id); });
    dialog->open();
}

void QuickOrdersView::after_sale(int64_t invoice_id) {
    // The receipt goes to the printer on a worker; this screen never opens the drawer.
    if (std::shared_ptr<pos::ReceiptService> service = pos::receipt_service()) {
        // The actor is read here, before the worker starts; the captured shared_ptr keeps the
        // service alive until the printing is done.
        Actor cashier = context().actor();
        run_in_background(this, [service, cashier, invoice_id]() -> std::function<void()> {
            try {
                service->print_invoice(cashier, invoice_id);
            } catch (const std::exception&) {
                // the sale stands; the receipt can be printed again from the invoices
            }
            return {};
        });
    }
    say(pair_text("✅ تم إنشاء الفاتورة #", "✅ Invoice #") + QString::number(invoice_id) +
            (pair_text("", " created")),
        SnackKind::Success);
    // Empties the lines, notes and project but keeps the chosen customer, so the next order starts
    // with the same one.
    clear_order();
    load_base_data();
    m_entry->setFocus();
}

}  // namespace orvessa::ui
