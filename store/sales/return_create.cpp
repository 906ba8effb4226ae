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
#include "store/sales/returns.hpp"
#include "store/stock/stock.hpp"
#include "store/core/clock.hpp"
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

// A given total this close to the lines' net or gross is taken as that amount with the invoice's tax.
constexpr double kTaxAlignmentTolerance = 0.05;

struct ReturnedInvoice {
    double tax_rate = 0;  // 0 for an unknown invoice
    bool exists = false;
    bool is_posted = false;
};

struct ProductKind {
    bool is_service = false;
    bool has_serials = false;
};

struct ReturnFacts {
    int64_t id = 0;
    std::string number;
    double total = 0;
    std::string currency_code;
    double exchange_rate = 1.0;
    std::string invoice_text;  // the invoice id as the notes show it
};

double line_total(const ReturnLineInput& line) { return line.total ? *line.total : line.quantity * line.unit_price; }

ReturnedInvoice read_returned_invoice(Connection& connection, std::optional<int64_t> invoice_id) {
    ReturnedInvoice invoice;
    if (!invoice_id) return invoice;
    Statement row = connection.cached("SELECT COALESCE(tax_rate, 0), COALESCE(is_posted, 0) FROM invoices WHERE id = ?");
    row.bind_int(1, *invoice_id);
    if (row.step()) {
        invoice.exists = true;
        invoice.tax_rate = row.get_double(0);
        invoice.is_posted = row.get_int(1) != 0;
    }
    row.reset();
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

// The screens send the lines' net; a total at the net or at the net with the invoice's tax (within a few
// cents) becomes that gross amount, any other total is the cashier's own and is kept.
double aligned_total(const ReturnRequest& request, double tax_rate) {
    double net = 0;
    for (const ReturnLineInput& line : request.items) net += line_total(line);
    if (!(tax_rate > 0) || !(net > 0)) return request.total;
    double gross = round_money(net * (1 + tax_rate / 100));
    auto near = [](double a, double b) { return std::fabs(a - b) <= kTaxAlignmentTolerance + 1e-9; };
    return near(request.total, net) || near(request.total, gross) ? gross : request.total;
}

// Lines of one product are added together before the check: two lines may not each take the same remainder.
void check_returnable(Connection& connection, std::optional<int64_t> invoice_id,
                      const std::vector<ReturnLineInput>& items) {
    if (items.empty())  // a refund of nothing would pay money out for no goods
        throw UserError("invalid_return_line", "بيانات المرتجع غير صالحة (المنتج/الكمية).",
                        "Every returned line needs a product and a quantity greater than zero.");
    std::vector<std::pair<int64_t, double>> asked;  // product, quantity, in the order first seen
    for (const ReturnLineInput& line : items) {
        if (!(line.product_id > 0) || !(line.quantity > 0))
            throw UserError("invalid_return_line", "بيانات المرتجع غير صالحة (المنتج/الكمية).",
                            "Every returned line needs a product and a quantity greater than zero.");
        auto found = std::find_if(asked.begin(), asked.end(), [&](const auto& a) { return a.first == line.product_id; });
        if (found == asked.end()) asked.emplace_back(line.product_id, line.quantity);
        else found->second += line.quantity;
    }
    Statement sold = connection.cached(
        "SELECT TOTAL(quantity) FROM invoice_items WHERE invoice_id = ? AND product_id = ?");
    Statement returned = connection.cached(
        "SELECT TOTAL(ri.quantity) FROM return_items ri JOIN returns r ON r.id = ri.return_id "
        "WHERE r.invoice_id = ? AND ri.product_id = ?");
    for (const auto& [product_id, quantity] : asked) {
        double remaining = 0;
        if (invoice_id) {
            sold.bind_int(1, *invoice_id).bind_int(2, product_id).step();
            returned.bind_int(1, *invoice_id).bind_int(2, product_id).step();
            remaining = sold.get_double(0) - returned.get_double(0);
            sold.reset();
            returned.reset();
        }
        if (quantity - remaining > kMoneyTolerance) {
            std::string left = amount_text(round_cost(remaining));
            std::string id = std::to_string(product_id);
            throw UserError("return_exceeds_sold",
                            "لا يمكن إرجاع كمية أكبر من المسموح للصنف رقم " + id + ". المتبقي للإرجاع: " + left +
                                ", المطلوب: " + amount_text(quantity),
                            "Product " + id + " cannot be returned beyond what remains: " + left + " left, " +
                                amount_text(quantity) + " asked");
        }
    }
}

int64_t insert_return_row(Connection& connection, const ReturnRequest& request, const ReturnFacts& facts) {
    Statement insert = connection.cached(
        "INSERT INTO returns (return_number, invoice_id, branch_id, user_id, customer_id, total, refund_method, "
        "reason, status, currency_code, exchange_rate, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'completed', ?, ?, ?)");
    insert.bind_text(1, facts.number).bind(2, opt_json(request.invoice_id)).bind(3, opt_json(request.branch_id));
    insert.bind(4, opt_json(request.user_id)).bind(5, opt_json(request.customer_id)).bind_double(6, facts.total);
    insert.bind_text(7, request.refund_method).bind(8, opt_json(request.reason)).bind_text(9, facts.currency_code);
    insert.bind_double(10, facts.exchange_rate).bind_text(11, utc_timestamp());
    insert.run();
    return connection.last_insert_rowid();
}

// Frees `count` of the serials sold on the invoice for this product, oldest row first. Releasing is a
// courtesy to the next sale: a failure here is undone alone and never costs the return.
void release_sold_serials(Connection& connection, int64_t invoice_id, int64_t product_id, int64_t count) {
    try {
        Savepoint step(connection, "return_serials");
        Statement release = connection.cached(
            "UPDATE product_serials SET status = 'in_stock', invoice_item_id = NULL WHERE id IN ("
            "SELECT s.id FROM product_serials s WHERE s.product_id = ?1 AND s.status = 'sold' AND s.invoice_item_id IN "
            "(SELECT i.id FROM invoice_items i WHERE i.invoice_id = ?2 AND i.product_id = ?1) ORDER BY s.id LIMIT ?3)");
        release.bind_int(1, product_id).bind_int(2, invoice_id).bind_int(3, count).run();
        step.release();
    } catch (const std::exception&) {
        // undone by the savepoint
    }
}

// Writes the lines, puts stock goods back and frees their serials; returns the lines whose cost comes back.
std::vector<ReturnItem> write_lines(Database& db, const ReturnRequest& request, const ReturnFacts& facts) {
    Connection& connection = db.get_connection();
    Statement insert = connection.cached(
        "INSERT INTO return_items (return_id, product_id, quantity, unit_price, total) VALUES (?, ?, ?, ?, ?)");
    std::vector<ReturnItem> stocked;
    for (const ReturnLineInput& line : request.items) {
        insert.bind_int(1, facts.id).bind_int(2, line.product_id).bind_double(3, line.quantity);
        insert.bind_double(4, line.unit_price).bind_double(5, line_total(line)).run();
        ProductKind kind = product_kind(connection, line.product_id);
        // A service never left the stock, so nothing comes back and no cost is reversed.
        if (kind.is_service) continue;
        StockChange change;
        change.product_id = line.product_id;
        change.quantity_change = line.quantity;
        change.movement_type = "return";
        change.reference_type = "return";
        change.reference_id = facts.id;
        change.user_id = opt_json(request.user_id);
        change.branch_id = opt_json(request.branch_id);
        update_stock(db, change);
        stocked.push_back({line.product_id, line.quantity});
        auto pieces = static_cast<int64_t>(std::nearbyint(line.quantity));  // ties to even
        if (kind.has_serials && pieces > 0 && request.invoice_id)
            release_sold_serials(connection, *request.invoice_id, line.product_id, pieces);
    }
    return stocked;
}

void refund(Database& db, const ReturnRequest& request, const ReturnFacts& facts) {
    if (request.refund_method == "credit") {
        PartyTransaction credit;
        credit.party_id = *request.customer_id;
        credit.transaction_type = "return";
        credit.amount = facts.total;
        credit.reference_type = "return";
        credit.reference_id = facts.id;
        credit.notes = "مرتجع فني لفاتورة رقم " + facts.invoice_text + " (مرتجع " + facts.number + ")";
        credit.user_id = opt_json(request.user_id);
        credit.currency_code = facts.currency_code;
        credit.exchange_rate = facts.exchange_rate;
        add_customer_transaction(db, credit);
        return;
    }
    add_drawer_transaction(db, {.user_id = request.user_id,
                                .branch_id = request.branch_id,
                                .type = "return",
                                .amount = -facts.total,
                                .reference_type = "return",
                                .reference_id = facts.id,
                                .notes = "مرتجع نقدي - رقم " + facts.number,
                                .currency_code = facts.currency_code,
                                .exchange_rate = facts.exchange_rate});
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
        check_returnable(connection, request.invoice_id, request.items);

        facts.total = aligned_total(request, invoice.tax_rate);
        facts.currency_code = request.currency_code.empty() ? "ILS" : request.currency_code;
        facts.exchange_rate = request.exchange_rate > 0 ? request.exchange_rate : 1.0;
        facts.invoice_text = request.invoice_id ? std::to_string(*request.invoice_id) : "";
        facts.number = generate_return_number(db);
        facts.id = insert_return_row(connection, request, facts);
        std::vector<ReturnItem> stocked = write_lines(db, request, facts);
        refund(db, request, facts);

        ReturnDocument document;
        document.id = facts.id;
        document.invoice_id = request.invoice_id;
        document.return_number = facts.number;
        document.refund_method = request.refund_method;
        document.total = facts.total;
        document.exchange_rate = facts.exchange_rate;
        document.tax_rate = invoice.tax_rate;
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
