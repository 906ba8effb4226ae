// The effects of a posted sale (stock, customer ledger, journal entry, loyalty) and the posting of drafts.
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/controls/live_audit.hpp"
#include "store/accounting/posting_rules.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/parties/loyalty_points.hpp"
#include "store/parties/party_ledger.hpp"
#include "store/stock/stock.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

namespace sales {
namespace {

PartyTransaction customer_line(const InvoiceFacts& invoice, const char* type, double amount, std::string notes) {
    PartyTransaction line;
    line.party_id = *invoice.customer_id;
    line.transaction_type = type;
    line.amount = amount;
    line.reference_type = "invoice";
    line.reference_id = invoice.id;
    line.notes = std::move(notes);
    line.user_id = opt_json(invoice.user_id);
    line.currency_code = invoice.currency_code;
    line.exchange_rate = invoice.exchange_rate;
    line.project_id = opt_json(invoice.project_id);
    return line;
}

// Points are a courtesy: a failure to add them is undone alone and never costs the sale.
void add_sale_loyalty(Database& db, int64_t customer_id, double net_sales) {
    if (db.get_setting("loyalty_enabled", std::string("0")).value_or("0") != "1") return;
    try {
        Savepoint step(db.get_connection(), "sale_loyalty");
        double ratio = std::stod(db.get_setting("loyalty_ratio", std::string("0.1")).value_or("0.1"));
        double points = net_sales * ratio;
        if (points > 0) add_loyalty_points(db, customer_id, points);
        step.release();
    } catch (const std::exception&) {
        // undone by the savepoint
    }
}

std::string text_column(const Statement& row, int column) { return row.is_null(column) ? "" : row.get_text(column); }
std::optional<int64_t> id_column(const Statement& row, int column) {
    if (row.is_null(column)) return std::nullopt;
    int64_t id = row.get_int(column);
    return id > 0 ? std::optional<int64_t>(id) : std::nullopt;
}

}  // namespace

std::optional<InvoiceFacts> read_invoice_facts(Database& db, int64_t invoice_id) {
    Statement row = db.get_connection().cached(
        "SELECT id, invoice_number, created_at, customer_id, user_id, branch_id, project_id, total, tax_amount, "
        "paid_amount, payment_method, currency_code, exchange_rate, status, order_type, is_posted "
        "FROM invoices WHERE id = ?");
    row.bind_int(1, invoice_id);
    if (!row.step()) {
        row.reset();
        return std::nullopt;
    }
    InvoiceFacts facts;
    facts.id = row.get_int(0);
    facts.invoice_number = text_column(row, 1);
    facts.created_at = text_column(row, 2);
    facts.customer_id = id_column(row, 3);
    facts.user_id = id_column(row, 4);
    facts.branch_id = id_column(row, 5);
    facts.project_id = id_column(row, 6);
    facts.total = row.is_null(7) ? 0 : row.get_double(7);
    facts.tax_amount = row.is_null(8) ? 0 : row.get_double(8);
    facts.paid_amount = row.is_null(9) ? 0 : row.get_double(9);
    facts.payment_method = text_column(row, 10);
    facts.currency_code = row.is_null(11) ? "ILS" : row.get_text(11);
    double rate = row.is_null(12) ? 1.0 : row.get_double(12);
    facts.exchange_rate = rate > 0 ? rate : 1.0;
    facts.status = text_column(row, 13);
    facts.order_type = text_column(row, 14);
    facts.is_posted = !row.is_null(15) && row.get_int(15) != 0;
    row.reset();
    return facts;
}

std::vector<SoldLine> read_sold_lines(Database& db, int64_t invoice_id) {
    Statement rows = db.get_connection().cached(
        "SELECT i.product_id, i.quantity, COALESCE(i.cost_price, 0), COALESCE(p.is_service, 0) FROM invoice_items i "
        "LEFT JOIN products p ON p.id = i.product_id WHERE i.invoice_id = ? ORDER BY i.id");
    rows.bind_int(1, invoice_id);
    std::vector<SoldLine> lines;
    while (rows.step()) lines.push_back({rows.get_int(0), rows.get_double(1), rows.get_double(2), rows.get_int(3) != 0});
    rows.reset();
    return lines;
}

void apply_invoice_effects(Database& db, const InvoiceFacts& invoice, const std::vector<SoldLine>& lines) {
    const double rate = invoice.exchange_rate > 0 ? invoice.exchange_rate : 1.0;
    const double total_base = round_money(invoice.total * rate);
    const double net_sales = round_money(total_base - round_money(invoice.tax_amount * rate));

    std::vector<SaleItem> items;
    items.reserve(lines.size());
    for (const SoldLine& line : lines) {
        items.push_back({line.quantity, line.cost_price, line.is_service});
        if (line.is_service) continue;
        StockChange change;
        change.product_id = line.product_id;
        change.quantity_change = -line.quantity;
        change.movement_type = "sale";
        change.reference_type = "invoice";
        change.reference_id = invoice.id;
        change.user_id = opt_json(invoice.user_id);
        change.branch_id = opt_json(invoice.branch_id);
        change.notes = "بيع (فاتورة " + invoice.invoice_number + ")";
        update_stock(db, change);
    }

    if (invoice.customer_id) {
        add_customer_transaction(db, customer_line(invoice, "sale", invoice.total, "مبيعات رقم " + invoice.invoice_number));
        double paid_now = std::min(invoice.paid_amount, invoice.total);
        if (paid_now > 0)
            add_customer_transaction(
                db, customer_line(invoice, "payment", paid_now, "دفعة نقدية للفاتورة " + invoice.invoice_number));
    }

    SaleDocument document;
    document.id = invoice.id;
    document.number = invoice.invoice_number;
    document.payment_method = invoice.payment_method;
    // The entry belongs to the local business day of the sale, the day the fiscal-year check looked at;
    // the UTC stamp would put an early-morning sale on the previous day (or year).
    document.created_at = local_business_date(invoice.created_at);
    document.total = invoice.total;
    document.tax_amount = invoice.tax_amount;
    document.paid_amount = invoice.paid_amount;
    document.exchange_rate = rate;
    document.user_id = invoice.user_id;
    document.branch_id = invoice.branch_id;
    post_sale_journal_entry(db, document, items);

    if (invoice.customer_id) add_sale_loyalty(db, *invoice.customer_id, net_sales);
}

}  // namespace sales

void apply_invoice_effects(Database& db, int64_t invoice_id) {
    auto invoice = sales::read_invoice_facts(db, invoice_id);
    if (!invoice) return;
    WriteTransaction transaction(db);  // joins the caller's transaction; alone, it is its own
    sales::apply_invoice_effects(db, *invoice, sales::read_sold_lines(db, invoice_id));
    transaction.commit();
}

std::pair<bool, std::string> post_invoice(Database& db, int64_t invoice_id) {
    try {
        enforce_accounting_guard(db, "ترحيل الفاتورة");
        WriteTransaction transaction(db, Durability::Full);
        auto invoice = sales::read_invoice_facts(db, invoice_id);
        if (!invoice) return {false, "Invoice not found"};
        if (invoice->is_posted) return {false, "Invoice already posted"};
        invoice->is_posted = true;
        invoice->status = sales::invoice_status(true, invoice->total, invoice->paid_amount);
        db.get_connection().execute("UPDATE invoices SET is_posted = 1, status = ? WHERE id = ?",
                                    Json::array({invoice->status, invoice_id}));
        sales::apply_invoice_effects(db, *invoice, sales::read_sold_lines(db, invoice_id));
        sales::commit_money_document(db, transaction, "post_invoice:" + std::to_string(invoice_id),
                                     "post_invoice " + std::to_string(invoice_id));
    } catch (const std::exception& error) {
        return {false, error.what()};
    }
    return {true, "Success"};
}

}  // namespace orvessa
