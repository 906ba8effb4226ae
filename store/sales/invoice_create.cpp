// Creating a sale: checks, numbering under the write lock, the invoice and its lines, and its effects.
#include <nlohmann/json.hpp>

#include "store/access/audit.hpp"
#include "store/cash/drawer_transactions.hpp"
#include "store/fiscal/fiscal_years.hpp"
#include "store/controls/live_audit.hpp"
#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/document_numbers.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

namespace sales {
namespace {

// The cost a line carries: the product's own, or for a carton without one its pieces' cost.
struct ProductFacts {
    double cost_price = 0;
    bool is_service = false;
};

ProductFacts product_facts(Connection& connection, int64_t product_id) {
    Statement product = connection.cached(
        "SELECT p.cost_price, COALESCE(p.is_service, 0), l.cost_price, p.pieces_per_unit FROM products p "
        "LEFT JOIN products l ON l.id = p.linked_product_id WHERE p.id = ?");
    product.bind_int(1, product_id);
    ProductFacts facts;
    if (product.step()) {
        facts.cost_price = product.is_null(0) ? 0 : product.get_double(0);
        facts.is_service = product.get_int(1) != 0;
        if (facts.cost_price == 0 && !product.is_null(2)) {
            double pieces = product.is_null(3) ? 0 : product.get_double(3);
            facts.cost_price = product.get_double(2) * (pieces == 0 ? 1 : pieces);
        }
    }
    product.reset();
    return facts;
}

int64_t insert_invoice_row(Connection& connection, const InvoiceRequest& r, const InvoiceFacts& facts,
                           const std::string& barcode) {
    Statement insert = connection.cached(
        "INSERT INTO invoices (invoice_number, invoice_barcode, invoice_type, branch_id, user_id, customer_id, "
        "subtotal, discount_type, discount_value, tax_rate, tax_amount, total, paid_amount, payment_method, status, "
        "is_posted, notes, currency_code, exchange_rate, created_at, order_type, shipping_address, shipping_phone, "
        "shipping_status, delivery_fee, project_id, site_name) "
        "VALUES (?, ?, 'sale', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind_text(1, facts.invoice_number).bind_text(2, barcode);
    insert.bind(3, opt_json(r.branch_id)).bind(4, opt_json(r.user_id)).bind(5, opt_json(r.customer_id));
    insert.bind_double(6, r.subtotal).bind(7, opt_json(r.discount_type)).bind_double(8, r.discount_value);
    insert.bind_double(9, r.tax_rate).bind_double(10, r.tax_amount).bind_double(11, r.total);
    insert.bind_double(12, r.paid_amount).bind_text(13, r.payment_method).bind_text(14, facts.status);
    insert.bind_int(15, r.is_posted ? 1 : 0).bind(16, opt_json(r.notes)).bind_text(17, facts.currency_code);
    insert.bind_double(18, facts.exchange_rate).bind_text(19, facts.created_at).bind_text(20, r.order_type);
    insert.bind(21, opt_json(r.shipping_address)).bind(22, opt_json(r.shipping_phone));
    insert.bind_text(23, r.shipping_status).bind_double(24, r.delivery_fee).bind(25, opt_json(r.project_id));
    insert.bind(26, opt_json(r.site_name));
    insert.run();
    return connection.last_insert_rowid();
}

// Writes the lines in order and, for a posted sale, marks their serial numbers sold.
std::vector<SoldLine> insert_lines(Database& db, int64_t invoice_id, const InvoiceRequest& request) {
    Connection& connection = db.get_connection();
    Statement insert = connection.cached(
        "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, cost_price, discount, total, "
        "modifiers) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<SoldLine> lines;
    lines.reserve(request.items.size());
    for (const InvoiceLineInput& item : request.items) {
        ProductFacts product = product_facts(connection, item.product_id);
        double total = item.total ? *item.total : item.quantity * item.unit_price;
        insert.bind_int(1, invoice_id).bind_int(2, item.product_id).bind_double(3, item.quantity);
        insert.bind_double(4, item.unit_price).bind_double(5, product.cost_price).bind_double(6, item.discount);
        insert.bind_double(7, total).bind_text(8, item.modifiers.empty() ? "[]" : item.modifiers);
        insert.run();
        int64_t line_id = connection.last_insert_rowid();
        if (request.is_posted && !commerce::trim_text(item.serial_number).empty())
            update_serial_status(db, item.product_id, item.serial_number, "sold", line_id);
        lines.push_back({item.product_id, item.quantity, product.cost_price, product.is_service});
    }
    return lines;
}

// The cash taken goes into the drawer in the sale's own transaction: a drawer row that cannot be written
// fails the sale, so the drawer and the books never disagree.
void record_cash_in_drawer(Database& db, const InvoiceRequest& request, const InvoiceFacts& invoice) {
    add_drawer_transaction(db, {.user_id = request.user_id,
                                .branch_id = request.branch_id,
                                .type = "sale",
                                .amount = request.paid_amount,
                                .reference_type = "invoice",
                                .reference_id = invoice.id,
                                .notes = "مبيعات نقدية - فاتورة " + invoice.invoice_number,
                                .currency_code = invoice.currency_code,
                                .exchange_rate = invoice.exchange_rate});
}

}  // namespace

void check_sale_allowed(Database& db, const InvoiceRequest& request) {
    for (const InvoiceLineInput& item : request.items)
        if (!(item.quantity > 0))  // a negative line would put stock back with no return and no entry
            throw UserError("invalid_quantity", "كمية الصنف في الفاتورة يجب أن تكون أكبر من صفر",
                            "Every line of a sale needs a quantity greater than zero");
    if (request.total < 0 || request.paid_amount < 0)
        throw UserError("negative_amount", "قيم الإجمالي أو المدفوع لا يمكن أن تكون سالبة", "The total and the amount paid cannot be negative");
    if (request.paid_amount - request.total > kMoneyTolerance)
        throw UserError("overpaid", "المبلغ المدفوع (" + amount_text(request.paid_amount) + ") لا يمكن أن يتجاوز إجمالي الفاتورة (" +
                        amount_text(request.total) + ")");
    enforce_accounting_guard(db, "إنشاء الفاتورة");
    if (request.is_posted) {
        std::string current_date = today();
        if (!may_post_on(db, current_date))
            throw UserError("fiscal_year_closed", "لا يمكن ترحيل فاتورة في تاريخ " + current_date +
                            " لأن السنة المالية مغلقة أو غير معرفة");
    }
}

InvoiceFacts write_invoice(Database& db, const InvoiceRequest& request) {
    Connection& connection = db.get_connection();
    InvoiceFacts invoice;
    // Drawn here, under the write lock the caller holds: a second till waits and then counts this sale too.
    invoice.invoice_number = generate_invoice_number(db);
    invoice.created_at = utc_timestamp();
    invoice.customer_id = request.customer_id;
    invoice.user_id = request.user_id;
    invoice.branch_id = request.branch_id;
    invoice.project_id = request.project_id;
    invoice.total = request.total;
    invoice.tax_amount = request.tax_amount;
    invoice.paid_amount = request.paid_amount;
    invoice.payment_method = request.payment_method;
    invoice.currency_code = request.currency_code.empty() ? "ILS" : request.currency_code;
    invoice.exchange_rate = request.exchange_rate > 0 ? request.exchange_rate : 1.0;
    invoice.status = invoice_status(request.is_posted, request.total, request.paid_amount);
    invoice.order_type = request.order_type;
    invoice.is_posted = request.is_posted;
    invoice.id = insert_invoice_row(connection, request, invoice, generate_invoice_barcode(invoice.invoice_number));

    std::vector<SoldLine> lines = insert_lines(db, invoice.id, request);
    if (!request.is_posted) return invoice;
    if (request.payment_method == "cash" && request.paid_amount > 0) record_cash_in_drawer(db, request, invoice);
    apply_invoice_effects(db, invoice, lines);
    return invoice;
}

}  // namespace sales

std::string generate_invoice_number(Database& db) {
    return next_day_number(db.get_connection(), "INV-", "invoices", "invoice_number");
}

std::string generate_invoice_barcode(const std::string& invoice_number) {
    std::string code = commerce::trim_text(invoice_number);
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return "RET-" + code;
}

int64_t create_invoice(Database& db, const InvoiceRequest& request) {
    sales::check_sale_allowed(db, request);
    sales::InvoiceFacts invoice;
    {
        WriteTransaction transaction(db, Durability::Full);
        invoice = sales::write_invoice(db, request);
        // Kept with the sale in its transaction: the record exists exactly when the invoice does.
        if (request.user_id)
            log_audit(db, request.user_id, "CREATE", "invoices", invoice.id, nullptr,
                      Json{{"number", invoice.invoice_number}, {"total", request.total}, {"type", request.order_type}},
                      "إنشاء فاتورة " + invoice.invoice_number + " (" + request.order_type + ")");
        if (request.is_posted) {
            sales::commit_money_document(db, transaction, "invoice:" + std::to_string(invoice.id),
                                         "invoice " + std::to_string(invoice.id));
        } else {
            transaction.commit();
            db.invalidate_reporting_caches();
            db.invalidate_product_caches();
        }
    }
    return invoice.id;
}

}  // namespace orvessa
