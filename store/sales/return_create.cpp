// Creating a return: refusals first, then under the write lock the remaining-quantity check, the rows,
// stock back, serials released, the refund and both entries, saved with one durable commit.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/access/audit.hpp"
#include "store/cash/drawer_transactions.hpp"
#include "store/controls/live_audit.hpp"
#include "store/accounting/posting_rules.hpp"
#include "store/parties/party_ledger.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/sales/returnable_lines.hpp"
#include "store/sales/returns.hpp"
#include "store/sales/sale_arithmetic.hpp"
#include "store/stock/stock.hpp"
#include "store/core/clock.hpp"
#include "store/core/currency_amounts.hpp"
#include "store/core/database.hpp"
#include "store/core/document_numbers.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/number_text.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/core/row_values.hpp"

namespace orvessa {

namespace {


struct ReturnedInvoice {
    double tax_rate = 0;  // 0 for an unknown invoice
    bool exists = false;
    bool is_posted = false;
    std::optional<int64_t> customer_id;
    double exchange_rate = 1;
    double cash_left = 0;  // cash the invoice took, less the cash already refunded on it
};

struct ProductKind {
    bool is_service = false;
    bool has_serials = false;
};

// One piece of a returned line given back against one sold line.
struct Allocation {
    size_t line = 0;      // index of the sold line
    double pieces = 0;    // base pieces
    double quantity = 0;  // in the unit the row is stored in
    double total = 0;     // net refund of this part, return currency
    bool in_line_unit = false;
};

struct ReturnFacts {
    int64_t id = 0;
    std::string number;
    double total = 0;
    std::optional<double> cash_amount;  // set when only part of a cash refund comes from the drawer
    std::optional<int64_t> customer_id;
    std::string currency_code;
    double exchange_rate = 1.0;
    std::string invoice_text;  // the invoice id as the notes show it
};

double line_total(const ReturnLineInput& line) { return line.total ? *line.total : line.quantity * line.unit_price; }

// Cash the invoice took (its cash payment, or the cash splits of a mixed collection) less its cash refunds.
double cash_taken(Connection& connection, int64_t invoice_id) {
    Statement row = connection.cached(
        "SELECT CASE WHEN i.payment_method = 'cash' THEN COALESCE(i.paid_amount, 0) ELSE "
        "(SELECT TOTAL(s.amount) FROM invoice_payment_splits s WHERE s.invoice_id = i.id AND s.payment_type = 'cash') "
        "END + (SELECT TOTAL(d.amount) FROM drawer_transactions d JOIN returns r ON d.reference_type = 'return' AND "
        "d.reference_id = r.id WHERE r.invoice_id = i.id) FROM invoices i WHERE i.id = ?");
    row.bind_int(1, invoice_id);
    double cash = row.step() ? row.get_double(0) : 0;
    row.reset();
    return cash;
}

ReturnedInvoice read_returned_invoice(Connection& connection, std::optional<int64_t> invoice_id) {
    ReturnedInvoice invoice;
    if (!invoice_id) return invoice;
    Statement row = connection.cached(
        "SELECT COALESCE(tax_rate, 0), COALESCE(is_posted, 0), customer_id, COALESCE(exchange_rate, 1) FROM invoices "
        "WHERE id = ?");
    row.bind_int(1, *invoice_id);
    if (row.step()) {
        invoice.exists = true;
        invoice.tax_rate = row.get_double(0);
        invoice.is_posted = row.get_int(1) != 0;
        if (!row.is_null(2)) invoice.customer_id = row.get_int(2);
        invoice.exchange_rate = row.get_double(3) > 0 ? row.get_double(3) : 1;
    }
    row.reset();
    if (invoice.exists) invoice.cash_left = std::max(0.0, cash_taken(connection, *invoice_id));
    return invoice;
}

ProductKind product_kind(Connection& connection, int64_t product_id) {
    Statement row = connection.cached(
        "SELECT COALESCE(is_service, 0), COALESCE(has_serials, 0) FROM products WHERE id = ?");
    row.bind_int(1, product_id);
    ProductKind kind;
    if (row.step()) kind = {row.get_int(0) != 0, row.get_int(1) != 0};
    row.reset();
    return kind;
}

// The refund is the returned lines with the invoice's tax: the screens send the lines' net or that gross, and
// any other figure, of a line or of the whole, is refused as a sale's is (totals_mismatch).
double checked_total(const ReturnRequest& request, double tax_rate) {
    double net = 0;
    for (const ReturnLineInput& line : request.items) {
        if (line.total) sales::require_same_money("إجمالي بند المرتجع", "return line total", *line.total,
                                                  line.quantity * line.unit_price);
        net += line_total(line);
    }
    double gross = tax_rate > 0 ? net * (1 + tax_rate / 100) : net;
    if (!same_money(request.total, net)) sales::require_same_money("إجمالي المرتجع", "return total", request.total, gross);
    return gross;
}

UserError invalid_line() {
    return UserError("invalid_return_line", "بيانات المرتجع غير صالحة (المنتج/الكمية).",
                     "Every returned line needs a product and a quantity greater than zero.");
}

UserError exceeds_sold(int64_t product_id, double left, double asked) {
    std::string remaining = amount_text(round_cost(left));
    std::string id = std::to_string(product_id);
    return UserError("return_exceeds_sold",
                     "لا يمكن إرجاع كمية أكبر من المسموح للصنف رقم " + id + ". المتبقي للإرجاع: " + remaining +
                         ", المطلوب: " + amount_text(asked),
                     "Product " + id + " cannot be returned beyond what remains: " + remaining + " left, " +
                         amount_text(asked) + " asked");
}

// Splits every returned line over the sold lines it gives back, checking what each has left (in base
// pieces, so pieces and cartons of one product each give back exactly what they sold) and that no line is
// refunded above what was paid for it. Lines are taken in order: two lines may not take the same remainder.
std::vector<std::vector<Allocation>> allocate(std::vector<sales::ReturnableLine>& sold, const ReturnRequest& request,
                                              double to_return_currency) {
    if (request.items.empty()) throw invalid_line();  // a refund of nothing would pay money out for no goods
    std::vector<std::vector<Allocation>> plan;
    for (const ReturnLineInput& line : request.items) {
        if (!(line.product_id > 0) || !(line.quantity > 0) || !std::isfinite(line.quantity)) throw invalid_line();
        std::vector<Allocation> parts;
        double refund = line_total(line);
        if (line.invoice_item_id) {
            auto found = std::find_if(sold.begin(), sold.end(), [&](const sales::ReturnableLine& s) {
                return s.invoice_item_id == *line.invoice_item_id && s.product_id == line.product_id;
            });
            if (found == sold.end()) throw exceeds_sold(line.product_id, 0, line.quantity);
            double pieces = line.quantity * found->quantity_per_unit;
            if (pieces - found->left_pieces() > kMoneyTolerance)
                throw exceeds_sold(line.product_id, found->left_pieces() / found->quantity_per_unit, line.quantity);
            parts.push_back({static_cast<size_t>(found - sold.begin()), pieces, line.quantity, refund, true});
        } else {
            double wanted = line.quantity, left = 0;
            for (const sales::ReturnableLine& s : sold)
                if (s.product_id == line.product_id) left += s.left_pieces();
            if (wanted - left > kMoneyTolerance) throw exceeds_sold(line.product_id, left, wanted);
            for (size_t i = 0; i < sold.size() && wanted > 1e-9; ++i) {
                if (sold[i].product_id != line.product_id || !(sold[i].left_pieces() > 0)) continue;
                double pieces = std::min(wanted, sold[i].left_pieces());
                if (wanted - pieces <= kMoneyTolerance) pieces = wanted;
                parts.push_back({i, pieces, pieces, refund * pieces / line.quantity, false});
                wanted -= pieces;
            }
        }
        double paid = 0;
        for (const Allocation& part : parts) {
            sold[part.line].returned_pieces += part.pieces;
            paid += part.pieces * sold[part.line].paid_net_per_piece * to_return_currency;
        }
        if (refund - paid > kHalfCent + 1e-9)
            throw UserError("refund_exceeds_paid",
                            "لا يمكن رد مبلغ (" + amount_text(round_money(refund)) + ") أكبر مما دُفع للصنف رقم " +
                                std::to_string(line.product_id) + " (" + amount_text(round_money(paid)) + ")",
                            "The refund (" + amount_text(round_money(refund)) + ") for product " +
                                std::to_string(line.product_id) + " is above what was paid for it (" +
                                amount_text(round_money(paid)) + ")");
        plan.push_back(std::move(parts));
    }
    return plan;
}

// The gross (tax included) that was paid for what the plan gives back.
double paid_gross(const std::vector<sales::ReturnableLine>& sold, const std::vector<std::vector<Allocation>>& plan,
                  double to_return_currency) {
    double paid = 0;
    for (const auto& parts : plan)
        for (const Allocation& part : parts) paid += part.pieces * sold[part.line].paid_gross_per_piece;
    return paid * to_return_currency;
}

int64_t insert_return_row(Connection& connection, const ReturnRequest& request, const ReturnFacts& facts) {
    Statement insert = connection.cached(
        "INSERT INTO returns (return_number, invoice_id, branch_id, user_id, customer_id, total, refund_method, "
        "reason, status, currency_code, exchange_rate, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'completed', ?, ?, ?)");
    insert.bind_text(1, facts.number).bind(2, opt_json(request.invoice_id)).bind(3, opt_json(request.branch_id));
    insert.bind(4, opt_json(request.user_id)).bind(5, opt_json(facts.customer_id)).bind_double(6, facts.total);
    insert.bind_text(7, request.refund_method).bind(8, opt_json(request.reason)).bind_text(9, facts.currency_code);
    insert.bind_double(10, facts.exchange_rate).bind_text(11, utc_timestamp());
    insert.run();
    return connection.last_insert_rowid();
}

// Frees `count` of the serials sold on the invoice line, oldest row first; for a return that named no line,
// the oldest of the serials sold on any line of the invoice. Releasing is a courtesy to the next sale: a
// failure here is undone alone and never costs the return.
void release_sold_serials(Connection& connection, const sales::ReturnableLine& from, bool named_line, int64_t count) {
    try {
        Savepoint step(connection, "return_serials");
        Statement release = connection.cached(
            "UPDATE product_serials SET status = 'in_stock', invoice_item_id = NULL WHERE id IN ("
            "SELECT s.id FROM product_serials s WHERE s.product_id = ?1 AND s.status = 'sold' AND ("
            "(?4 AND s.invoice_item_id = ?2) OR (NOT ?4 AND s.invoice_item_id IN "
            "(SELECT i.id FROM invoice_items i WHERE i.invoice_id = (SELECT invoice_id FROM invoice_items WHERE id = ?2)))) "
            "ORDER BY s.id LIMIT ?3)");
        release.bind_int(1, from.product_id).bind_int(2, from.invoice_item_id).bind_int(3, count);
        release.bind_int(4, named_line ? 1 : 0).run();
        step.release();
    } catch (const std::exception&) {
        // undone by the savepoint
    }
}

// Writes one row per sold line given back, puts stock goods back and frees their serials; returns the
// pieces whose cost comes back.
std::vector<ReturnItem> write_lines(Database& db, const ReturnRequest& request, const ReturnFacts& facts,
                                    const std::vector<sales::ReturnableLine>& sold,
                                    const std::vector<std::vector<Allocation>>& plan) {
    Connection& connection = db.get_connection();
    Statement insert = connection.cached(
        "INSERT INTO return_items (return_id, product_id, quantity, unit_price, total, invoice_item_id, unit_name, "
        "quantity_per_unit) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<ReturnItem> stocked;
    for (size_t i = 0; i < request.items.size(); ++i) {
        const ReturnLineInput& line = request.items[i];
        ProductKind kind = product_kind(connection, line.product_id);
        for (const Allocation& part : plan[i]) {
            const sales::ReturnableLine& from = sold[part.line];
            bool in_unit = part.in_line_unit && from.quantity_per_unit != 1;
            insert.bind_int(1, facts.id).bind_int(2, line.product_id).bind_double(3, part.quantity);
            insert.bind_double(4, line.unit_price).bind_double(5, round_to_currency(part.total, facts.currency_code));
            insert.bind_int(6, from.invoice_item_id);
            insert.bind(7, in_unit ? Json(from.unit_name) : Json(nullptr));
            insert.bind(8, in_unit ? Json(from.quantity_per_unit) : Json(nullptr));
            insert.run();
            // A service never left the stock, so nothing comes back and no cost is reversed.
            if (kind.is_service) continue;
            StockChange change;
            change.product_id = line.product_id;
            change.quantity_change = part.pieces;
            change.movement_type = "return";
            change.reference_type = "return";
            change.reference_id = facts.id;
            change.user_id = opt_json(request.user_id);
            change.branch_id = opt_json(request.branch_id);
            update_stock(db, change);
            stocked.push_back({line.product_id, part.pieces, from.cost_per_piece});
            auto pieces = static_cast<int64_t>(std::nearbyint(part.pieces));  // ties to even
            if (kind.has_serials && pieces > 0)
                release_sold_serials(connection, from, line.invoice_item_id.has_value(), pieces);
        }
    }
    return stocked;
}

PartyTransaction customer_credit(const ReturnRequest& request, const ReturnFacts& facts, double amount) {
    PartyTransaction credit;
    credit.party_id = *facts.customer_id;
    credit.transaction_type = "return";
    credit.amount = amount;
    credit.reference_type = "return";
    credit.reference_id = facts.id;
    credit.notes = "مرتجع فني لفاتورة رقم " + facts.invoice_text + " (مرتجع " + facts.number + ")";
    credit.user_id = opt_json(request.user_id);
    credit.currency_code = facts.currency_code;
    credit.exchange_rate = facts.exchange_rate;
    return credit;
}

void refund(Database& db, const ReturnRequest& request, const ReturnFacts& facts) {
    if (request.refund_method == "credit") {
        add_customer_transaction(db, customer_credit(request, facts, facts.total));
        return;
    }
    double cash = facts.cash_amount.value_or(facts.total);
    if (cash > 0)
        add_drawer_transaction(db, {.user_id = request.user_id,
                                    .branch_id = request.branch_id,
                                    .type = "return",
                                    .amount = -cash,
                                    .reference_type = "return",
                                    .reference_id = facts.id,
                                    .notes = "مرتجع نقدي - رقم " + facts.number,
                                    .currency_code = facts.currency_code,
                                    .exchange_rate = facts.exchange_rate});
    // The drawer gives back only the cash the sale took; the rest goes to the account the sale was charged to.
    double rest = round_to_currency(facts.total - cash, facts.currency_code);
    if (rest > 0) add_customer_transaction(db, customer_credit(request, facts, rest));
}

// Refusals that need no lock: nothing is read that another workstation could change meanwhile.
void check_return_allowed(Database& db, const ReturnRequest& request) {
    enforce_accounting_guard(db, "إنشاء مرتجع");
    if (!std::isfinite(request.total) || !std::isfinite(request.exchange_rate)) throw invalid_number_error();
    if (request.total < 0)
        throw UserError("negative_return_total", "إجمالي المرتجع لا يمكن أن يكون سالباً", "The return total cannot be negative");
    // Any other method would post an entry that records the refund nowhere.
    if (request.refund_method != "cash" && request.refund_method != "credit")
        throw UserError("invalid_refund_method", "طريقة الاسترداد يجب أن تكون نقداً (cash) أو على حساب العميل (credit)",
                        "The refund method must be cash or credit");
    // A credit refund lowers receivables in the books; without a customer no account would show it.
    if (request.refund_method == "credit" && !request.customer_id)
        throw UserError("credit_refund_without_customer", "الاسترداد على الحساب يحتاج إلى عميل",
                        "A refund on credit needs a customer");
}

// A cash refund above the cash the invoice took: the drawer pays what it took, the customer's account the rest;
// with no account to take it, refused.
void split_cash_refund(ReturnFacts& facts, const ReturnRequest& request, const ReturnedInvoice& invoice) {
    if (request.refund_method != "cash") return;
    double cash_left = round_to_currency(invoice.cash_left * invoice.exchange_rate / facts.exchange_rate, facts.currency_code);
    if (facts.total - cash_left <= kHalfCent) return;
    if (!facts.customer_id)
        throw UserError("cash_refund_exceeds_paid",
                        "لا يمكن رد نقدية (" + amount_text(facts.total) + ") أكثر مما دُفع نقداً على الفاتورة (" +
                            amount_text(cash_left) + ")",
                        "A cash refund (" + amount_text(facts.total) + ") cannot exceed the cash paid on the invoice (" +
                            amount_text(cash_left) + ")");
    facts.cash_amount = cash_left;
}

}  // namespace

std::string generate_return_number(Database& db) {
    return next_day_number(db.get_connection(), "RET-", "returns", "return_number");
}

std::pair<int64_t, std::string> create_return(Database& db, const ReturnRequest& request) {
    check_return_allowed(db, request);
    ReturnFacts facts;
    {
        // Begun before the remaining-quantity check: a second till returning the same invoice waits here.
        WriteTransaction transaction(db, Durability::Full);
        Connection& connection = db.get_connection();
        ReturnedInvoice invoice = read_returned_invoice(connection, request.invoice_id);
        // A draft never took the goods nor the money: returning it would invent stock and refund nothing paid.
        if (invoice.exists && !invoice.is_posted)
            throw UserError("invoice_not_posted", "لا يمكن إرجاع فاتورة غير مرحّلة (مسودة)",
                            "A draft invoice cannot be returned");
        std::vector<sales::ReturnableLine> sold;
        if (invoice.exists) sold = sales::returnable_lines(connection, *request.invoice_id);
        facts.currency_code = request.currency_code.empty() ? "ILS" : request.currency_code;
        facts.exchange_rate = request.exchange_rate > 0 ? request.exchange_rate : 1.0;
        // What was paid is in the invoice's currency; the refund is in the return's.
        double to_return_currency = invoice.exchange_rate / facts.exchange_rate;
        std::vector<std::vector<Allocation>> plan = allocate(sold, request, to_return_currency);

        facts.total = round_to_currency(checked_total(request, invoice.tax_rate), facts.currency_code);
        double paid = paid_gross(sold, plan, to_return_currency);
        if (facts.total - paid > kHalfCent + 1e-9)
            throw UserError("refund_exceeds_paid",
                            "لا يمكن أن يتجاوز المرتجع (" + amount_text(facts.total) + ") ما دُفع للبنود المرتجعة (" +
                                amount_text(round_money(paid)) + ")",
                            "The refund (" + amount_text(facts.total) + ") is above what was paid for the returned lines (" +
                                amount_text(round_money(paid)) + ")");
        facts.customer_id = request.customer_id ? request.customer_id : invoice.customer_id;
        split_cash_refund(facts, request, invoice);
        facts.invoice_text = request.invoice_id ? std::to_string(*request.invoice_id) : "";
        facts.number = generate_return_number(db);
        facts.id = insert_return_row(connection, request, facts);
        std::vector<ReturnItem> stocked = write_lines(db, request, facts, sold, plan);
        refund(db, request, facts);

        ReturnDocument document;
        document.id = facts.id;
        document.invoice_id = request.invoice_id;
        document.return_number = facts.number;
        document.refund_method = request.refund_method;
        document.total = facts.total;
        document.exchange_rate = facts.exchange_rate;
        document.tax_rate = invoice.tax_rate;
        document.cash_amount = facts.cash_amount;
        document.user_id = request.user_id;
        document.branch_id = request.branch_id;
        post_return_journal_entries(db, document, stocked);

        // Kept with the return in its transaction: the record exists exactly when the return does.
        log_audit(db, request.user_id, "RETURN", "invoices", request.invoice_id, nullptr,
                  Json{{"return_id", facts.id}, {"return_num", facts.number}},
                  "إنشاء مرتجع " + facts.number + " للفاتورة " + facts.invoice_text);
        sales::commit_money_document(db, transaction, "return:" + std::to_string(facts.id),
                                     "return " + std::to_string(facts.id));
    }
    return {facts.id, facts.number};
}

}  // namespace orvessa
