// Creating a purchase: refusals first, then under the write lock the number, header and lines and, when
// posted, stock in, serials, the supplier's ledger, the drawer, the entry and the new costs; one durable commit.
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/access/audit.hpp"
#include "store/cash/drawer_transactions.hpp"
#include "store/fiscal/fiscal_years.hpp"
#include "store/controls/live_audit.hpp"
#include "store/accounting/posting_rules.hpp"
#include "store/catalog/catalog.hpp"
#include "store/parties/party_ledger.hpp"
#include "store/purchasing/purchase_costs.hpp"
#include "store/purchasing/purchases.hpp"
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

// Creates a purchase and, when it is posted, everything that follows from it. create_purchase
// checks the request, then opens a write transaction and fills PurchaseFacts, which the helpers
// share so that rows, ledger lines and the journal entry agree on id, number, currency and rate.
// The header goes in before the lines, because they store its id, and stock rises before costs are
// averaged. A draft skips the money, stock and cost steps. An exception from any step leaves the
// commit unreached.
struct PurchaseFacts {
    int64_t id = 0;
    std::string number;
    std::string created_at;  // UTC, as stored
    std::string currency_code;
    double exchange_rate = 1.0;
};

// A stated total wins even when it is zero; without one, 3 at 2.50 gives 7.50.
double line_total(const PurchaseLineInput& line) { return line.total ? *line.total : line.quantity * line.unit_price; }

// Throws at the first broken rule, with the rules for all purchases ahead of those that only
// posting needs. The line check is written as "not greater than zero" so that NaN is refused along
// with zero and negatives, while infinity needs its own test. An item that was not a JSON object
// arrives here as a line with product 0 and is refused by the same check.
void check_purchase_allowed(Database& db, const PurchaseRequest& request) {
    // NaN answers false to every ordered comparison, so without this test it would slip past the
    // sign and overpayment checks below.
    if (!std::isfinite(request.total) || !std::isfinite(request.paid_amount) || !std::isfinite(request.tax_amount) ||
        !std::isfinite(request.exchange_rate))
        throw invalid_number_error();
    if (request.total < 0 || request.paid_amount < 0)
        throw UserError("negative_amount", "قيم إجمالي المشتريات أو المدفوع لا يمكن أن تكون سالبة",
                        "The purchase total and the amount paid cannot be negative");
    // The tolerance forgives rounding remainders: in binary, 0.1 + 0.2 comes out slightly above
    // 0.3, and such a payment must not count as too much.
    if (request.paid_amount - request.total > kMoneyTolerance)
        throw UserError("overpaid",
                        "المبلغ المدفوع (" + amount_text(request.paid_amount) + ") لا يمكن أن يتجاوز إجمالي المشتريات (" +
                            amount_text(request.total) + ")",
                        "The amount paid (" + amount_text(request.paid_amount) + ") cannot exceed the purchase total (" +
                            amount_text(request.total) + ")");
    // A negative line would take goods out as a "purchase" and average the cost with a negative quantity.
    for (const PurchaseLineInput& line : request.items)
        if (!(line.product_id > 0) || !(line.quantity > 0) || !std::isfinite(line.quantity) ||
            !std::isfinite(line.unit_price) || !std::isfinite(line_total(line)))
            throw UserError("invalid_purchase_line", "بيانات سطر المشتريات غير صالحة (المنتج/الكمية).",
                            "Every purchase line needs a product and a quantity greater than zero.");
    enforce_accounting_guard(db, "إنشاء فاتورة شراء");
    // A draft moves no stock, money or ledger, so it needs neither an open fiscal year nor a
    // supplier for its unpaid part.
    if (!request.is_posted) return;
    std::string current_date = today();
    if (!may_post_on(db, current_date))
        throw UserError("fiscal_year_closed", "لا يمكن ترحيل مشتريات في تاريخ " + current_date +
                                                  " لأن السنة المالية مغلقة أو غير معرفة",
                        "Purchases cannot be posted on " + current_date + ": the fiscal year is closed or not defined");
    // What is left unpaid goes to accounts payable; without a supplier no ledger would show whom it is owed to.
    if (!request.supplier_id && request.total - request.paid_amount > kMoneyTolerance)
        throw UserError("unpaid_purchase_without_supplier", "الشراء الآجل يحتاج إلى مورد",
                        "A purchase that is not paid in full needs a supplier");
}

int64_t insert_purchase_row(Connection& connection, const PurchaseRequest& r, const PurchaseFacts& facts) {
    Statement insert = connection.cached(
        "INSERT INTO purchases (purchase_number, supplier_id, branch_id, user_id, total, paid_amount, tax_amount, "
        "payment_method, notes, status, currency_code, exchange_rate, project_id, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Indexes start at 1 and follow the column list above; a column added in the middle shifts
    // each index after it.
    insert.bind_text(1, facts.number).bind(2, opt_json(r.supplier_id)).bind(3, opt_json(r.branch_id));
    insert.bind(4, opt_json(r.user_id)).bind_double(5, r.total).bind_double(6, r.paid_amount);
    insert.bind_double(7, r.tax_amount).bind_text(8, r.payment_method);
    // Missing notes are bound as null, which keeps them apart from notes given as empty text.
    insert.bind(9, r.notes ? Json(*r.notes) : Json(nullptr)).bind_text(10, r.is_posted ? "completed" : "draft");
    insert.bind_text(11, facts.currency_code).bind_double(12, facts.exchange_rate).bind(13, opt_json(r.project_id));
    insert.bind_text(14, facts.created_at);
    insert.run();
    // SQLite keeps only the latest rowid per connection, so it is read before another insert can
    // replace it.
    return connection.last_insert_rowid();
}

// The lines in order; posted, each also brings its serials (sellable at once) and its stock.
void write_lines(Database& db, const PurchaseRequest& request, const PurchaseFacts& facts) {
    Connection& connection = db.get_connection();
    Statement insert = connection.cached(
        "INSERT INTO purchase_items (purchase_id, product_id, quantity, unit_price, total) VALUES (?, ?, ?, ?, ?)");
    for (const PurchaseLineInput& line : request.items) {
        insert.bind_int(1, facts.id).bind_int(2, line.product_id).bind_double(3, line.quantity);
        insert.bind_double(4, line.unit_price).bind_double(5, line_total(line)).run();
        // Taken before the serials and stock calls, since any insert they make on this connection
        // would replace it. The serials are recorded against this line, not just against the
        // purchase.
        int64_t line_id = connection.last_insert_rowid();
        // A draft's serials stay off the shelf: recorded "in_stock" they could be sold before the goods arrive.
        if (!request.is_posted) continue;
        if (!line.serials.empty()) add_product_serials(db, line.product_id, Json(line.serials), line_id);
        StockChange change;
        change.product_id = line.product_id;
        // Positive, because goods come in: a line of 5 raises the product's stock by 5.
        change.quantity_change = line.quantity;
        change.movement_type = "purchase";
        change.reference_type = "purchase";
        change.reference_id = facts.id;
        change.user_id = opt_json(request.user_id);
        change.branch_id = opt_json(request.branch_id);
        change.notes = "شراء - فاتورة " + facts.number;
        update_stock(db, change);
    }
}

// The caller must have tested supplier_id, which is dereferenced here unchecked. Both kinds of
// line carry a positive amount, and only the type tells a debt from a payment.
PartyTransaction supplier_line(const PurchaseRequest& request, const PurchaseFacts& facts, const char* type,
                               double amount, std::string notes) {
    PartyTransaction line;
    line.party_id = *request.supplier_id;
    line.transaction_type = type;
    line.amount = amount;
    line.reference_type = "purchase";
    line.reference_id = facts.id;
    line.notes = std::move(notes);
    line.user_id = opt_json(request.user_id);
    line.currency_code = facts.currency_code;
    line.exchange_rate = facts.exchange_rate;
    line.project_id = opt_json(request.project_id);
    return line;
}

// A purchase of 500 with 200 paid in cash writes a supplier line of 500, a payment line of 200 and
// a drawer movement of -200, so 300 stays owed. Without a supplier the ledger is skipped, but the
// cash still leaves the drawer.
void pay_for_purchase(Database& db, const PurchaseRequest& request, const PurchaseFacts& facts) {
    if (request.supplier_id) {
        add_supplier_transaction(
            db, supplier_line(request, facts, "purchase", request.total, "شراء فاتورة رقم " + facts.number));
        // Nothing paid means no payment line, rather than one of zero.
        if (request.paid_amount > 0)
            add_supplier_transaction(db, supplier_line(request, facts, "payment", request.paid_amount,
                                                       "دفع دفعة لفاتورة رقم " + facts.number));
    }
    // Only the exact text "cash" moves the drawer; a purchase paid by check changes the supplier's
    // ledger alone.
    if (request.paid_amount > 0 && request.payment_method == "cash") {
        // The amount is negative because money leaves the drawer. Designated initializers must
        // keep the order in which the struct declares its fields.
        add_drawer_transaction(db, {.user_id = request.user_id,
                                    .branch_id = request.branch_id,
                                    .type = "purchase",
                                    .amount = -request.paid_amount,
                                    .reference_type = "purchase",
                                    .reference_id = facts.id,
                                    .notes = "دفع مشتريات - فاتورة " + facts.number,
                                    .currency_code = facts.currency_code,
                                    .exchange_rate = facts.exchange_rate});
    }
}

// Must run after write_lines: the averaging subtracts the bought quantity from current stock to
// find what was there before.
void apply_purchase_effects(Database& db, const PurchaseRequest& request, const PurchaseFacts& facts) {
    PurchaseDocument document;
    document.id = facts.id;
    document.number = facts.number;
    document.payment_method = request.payment_method;
    // The local business day, as a sale's: the UTC stamp would put an early-morning purchase on the day before.
    document.created_at = local_business_date(facts.created_at);
    document.total = request.total;
    document.tax_amount = request.tax_amount;
    document.paid_amount = request.paid_amount;
    document.exchange_rate = facts.exchange_rate;
    document.user_id = request.user_id;
    document.branch_id = request.branch_id;
    post_purchase_journal_entry(db, document);

    // A product bought on two lines stays on two lines here, and apply_purchase_costs adds them
    // up. Prices stay in the purchase currency and are converted there: 10 at a rate of 3.5
    // becomes 35.
    std::vector<BoughtLine> bought;
    bought.reserve(request.items.size());
    for (const PurchaseLineInput& line : request.items) bought.push_back({line.product_id, line.quantity, line.unit_price});
    apply_purchase_costs(db, bought, facts.exchange_rate);
}

}  // namespace

// Called by itself it saves no purchase. create_purchase takes no number from its caller but draws
// its own, which may differ from one shown earlier.
std::string generate_purchase_number(Database& db) {
    return next_day_number(db.get_connection(), "PUR-", "purchases", "purchase_number");
}

std::pair<int64_t, std::string> create_purchase(Database& db, const PurchaseRequest& request) {
    check_purchase_allowed(db, request);
    PurchaseFacts facts;
    {
        // The checks ran before this point, so a refused request never takes the write lock. The
        // inner block ends the transaction before the result is returned.
        WriteTransaction transaction(db, Durability::Full);
        Connection& connection = db.get_connection();
        facts.number = generate_purchase_number(db);  // under the write lock: a second till counts this one
        facts.created_at = utc_timestamp();
        facts.currency_code = request.currency_code.empty() ? "ILS" : request.currency_code;
        // The rate settled here is the one stored, posted and used for costs, so a rate of zero in
        // the request becomes 1 in all three.
        facts.exchange_rate = request.exchange_rate > 0 ? request.exchange_rate : 1.0;
        facts.id = insert_purchase_row(connection, request, facts);
        write_lines(db, request, facts);
        if (request.is_posted) {
            pay_for_purchase(db, request, facts);
            apply_purchase_effects(db, request, facts);
        }
        if (request.user_id)
            log_audit(db, request.user_id, "CREATE", "purchases", facts.id, nullptr,
                      Json{{"number", facts.number}, {"total", request.total}, {"supplier_id", opt_json(request.supplier_id)}},
                      "إنشاء فاتورة مشتريات " + facts.number);
        if (request.is_posted) {
            // A posted purchase hands its transaction to commit_money_document, while a draft
            // commits by itself.
            commit_money_document(db, transaction, "purchase:" + std::to_string(facts.id),
                                  "purchase " + std::to_string(facts.id));
        } else {
            transaction.commit();
            // Cleared after the commit; cleared earlier, the caches could be filled again from the
            // old rows.
            db.invalidate_reporting_caches();
            db.invalidate_product_caches();
        }
    }
    return {facts.id, facts.number};
}

// The LEFT JOIN keeps a line whose product row is gone, with a null name. Ordering by id returns
// the lines as they were entered.
Json get_purchase_items(Database& db, int64_t purchase_id) {
    return db.get_connection().query(
        "SELECT pi.*, p.name AS product_name FROM purchase_items pi LEFT JOIN products p ON p.id = pi.product_id "
        "WHERE pi.purchase_id = ? ORDER BY pi.id",
        Json::array({purchase_id}));
}

}  // namespace orvessa
