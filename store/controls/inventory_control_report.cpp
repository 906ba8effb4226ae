/*
 * Values stock twice, from the product rows and from the branch rows, and explains the difference
 * between the two and the ledger. The breakdown, the anomalies report and the suggestions all
 * start from the same summary, so their headline figures are computed alike; the suggestions also
 * take the ledger gap from the live control reconciliation. These three only read. The branch
 * repair is the one that writes stock: it fills in missing branch rows, recomputes product stock
 * from them, commits, and then drops the caches that could still hold the old figures.
 */
#include "store/controls/inventory_control_report.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/controls/audit_snapshot.hpp"
#include "store/controls/control_reconciliation.hpp"
#include "store/core/row_values.hpp"
#include "store/core/common_requests.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

// A carton is its pieces counted in cartons: only the pieces carry value, as in the control reconciliation.
constexpr const char* kValuedProducts = "NOT (COALESCE(is_composite, 0) = 1 AND linked_product_id IS NOT NULL)";

// Runs a query without parameters for its single value; no value counts as 0. The sums use TOTAL,
// which gives 0.0 rather than null over no rows, so an empty products table yields zeros.
double figure(Connection& connection, const std::string& sql) {
    auto value = connection.scalar(sql, Json::array());
    return value ? json_number(*value) : 0;
}

Json summary(Connection& connection) {
    // Both value sums share this filter, so the gap between them compares the same products. The
    // counts and quantities further down run over the whole products table, cartons included.
    std::string where = std::string(" FROM products WHERE ") + kValuedProducts;
    double stock_value = figure(connection, "SELECT TOTAL(COALESCE(stock_qty, 0) * COALESCE(cost_price, 0))" + where);
    // A product without branch rows adds 0 here, so its full stock value lands in the gap.
    // Example: 10 pieces in stock at cost 4 with 7 in the branches give 40 - 28 = 12.
    double branch_value = figure(connection,
                                 "SELECT TOTAL((SELECT TOTAL(b.quantity) FROM branch_stock b WHERE b.product_id = "
                                 "products.id) * COALESCE(cost_price, 0))" + where);
    return {{"items_count", static_cast<int64_t>(figure(connection, "SELECT COUNT(*) FROM products"))},
            {"stock_value", round_money(stock_value)},
            {"branch_stock_value", round_money(branch_value)},
            {"branch_stock_gap_value", round_money(stock_value - branch_value)},
            {"positive_qty_without_cost",
             round_money(figure(connection, "SELECT TOTAL(stock_qty) FROM products WHERE stock_qty > 0 AND "
                                            "COALESCE(cost_price, 0) <= 0"), 3)},
            {"zero_cost_items", static_cast<int64_t>(figure(
                                    connection, "SELECT COUNT(*) FROM products WHERE stock_qty > 0 AND "
                                                "COALESCE(cost_price, 0) <= 0"))},
            {"negative_stock_items",
             static_cast<int64_t>(figure(connection, "SELECT COUNT(*) FROM products WHERE stock_qty < 0"))},
            {"negative_stock_value",
             round_money(figure(connection, "SELECT TOTAL(ABS(stock_qty * COALESCE(cost_price, 0))) FROM products "
                                            "WHERE stock_qty < 0"))}};
}

// Used by both reports, which clamp the limit before passing it. A missing cost counts as zero,
// and the largest quantities come first.
Json zero_cost_items(Connection& connection, int64_t limit) {
    return connection.query(
        "SELECT id AS product_id, name, ROUND(stock_qty, 3) AS stock_qty FROM products WHERE stock_qty > 0 AND "
        "COALESCE(cost_price, 0) <= 0 ORDER BY stock_qty DESC, name LIMIT ?",
        Json::array({limit}));
}

Json suggestion(const char* severity, const char* code, const char* title_ar, const char* title_en,
                const char* action_ar, const char* action_en) {
    return {{"severity", severity}, {"code", code},         {"title_ar", title_ar},
            {"title_en", title_en}, {"action_ar", action_ar}, {"action_en", action_en}};
}

}  // namespace

Json get_inventory_control_gap_breakdown(Database& db, int64_t limit) {
    // The lower bound matters beyond tidiness: SQLite takes a negative LIMIT as no limit at all,
    // while here -1 becomes 5.
    limit = std::clamp<int64_t>(limit, 5, 200);
    Connection& connection = db.get_connection();
    // The inner select exists to give the branch sum a name that the outer columns, filter and
    // ordering can reuse. Stock 10, branches 7 and cost 4 give qty_gap 3 and value_gap 12; a
    // negative gap means the branches hold more than the product row. Products without cost have
    // value_gap 0, so they sort after the valued ones, by quantity.
    Json mismatches = connection.query(
        "SELECT id AS product_id, name, ROUND(COALESCE(stock_qty, 0), 3) AS product_stock_qty, "
        "ROUND(branch_qty, 3) AS branch_stock_qty, ROUND(COALESCE(stock_qty, 0) - branch_qty, 3) AS qty_gap, "
        "ROUND((COALESCE(stock_qty, 0) - branch_qty) * COALESCE(cost_price, 0), 2) AS value_gap, "
        "ROUND(COALESCE(cost_price, 0), 4) AS cost_price FROM (SELECT p.*, (SELECT TOTAL(b.quantity) FROM "
        "branch_stock b WHERE b.product_id = p.id) AS branch_qty FROM products p) "
        "WHERE ABS(COALESCE(stock_qty, 0) - branch_qty) > 0.009 ORDER BY ABS(value_gap) DESC, ABS(qty_gap) DESC "
        "LIMIT ?",
        Json::array({limit}));
    // Ranked by absolute worth, so negative stock appears too: -5 pieces at cost 20 (100) come
    // before 3 pieces at cost 30 (90).
    Json top = connection.query(
        "SELECT id AS product_id, name, ROUND(stock_qty, 3) AS stock_qty, ROUND(COALESCE(cost_price, 0), 4) AS "
        "cost_price, ROUND(stock_qty * COALESCE(cost_price, 0), 2) AS stock_value FROM products WHERE "
        "ABS(COALESCE(stock_qty, 0)) > 0.009 ORDER BY ABS(stock_qty * COALESCE(cost_price, 0)) DESC LIMIT ?",
        Json::array({limit}));
    return {{"summary", summary(connection)},
            {"branch_mismatches", mismatches},
            {"top_value_items", top},
            {"zero_cost_items", zero_cost_items(connection, limit)}};
}

Json get_stock_anomalies_report(Database& db, int64_t limit) {
    limit = std::clamp<int64_t>(limit, 5, 300);
    Connection& connection = db.get_connection();
    // Items without cost are worth 0 here and fall to the end, where the most negative quantity
    // comes first.
    Json negative = connection.query(
        "SELECT id AS product_id, name, ROUND(stock_qty, 3) AS stock_qty, ROUND(COALESCE(cost_price, 0), 4) AS "
        "cost_price, ROUND(ABS(stock_qty * COALESCE(cost_price, 0)), 2) AS estimated_gap_value FROM products WHERE "
        "stock_qty < 0 ORDER BY estimated_gap_value DESC, stock_qty ASC, name LIMIT ?",
        Json::array({limit}));
    // The limit cuts only the two lists. The summary covers the whole table, so its counts may
    // exceed the number of rows listed.
    return {{"summary", summary(connection)},
            {"zero_cost_items", zero_cost_items(connection, limit)},
            {"negative_stock_items", negative}};
}

Json get_inventory_control_fix_suggestions(Database& db) {
    Json facts = summary(db.get_connection());
    double branch_gap = round_money(json_number(facts["branch_stock_gap_value"]));
    // Operational stock value minus ledger balance, read from the trigger-kept totals: positive
    // when the stock is worth more than the account shows.
    double inventory_gap = round_money(json_number(live_control_reconciliation(db)["inventory_gap"]));
    Json suggestions = Json::array();
    // The threshold 0.009 ignores floating-point residue but still reports a difference of 0.01,
    // in either direction.
    if (std::fabs(branch_gap) > 0.009)
        suggestions.push_back(suggestion(
            "high", "branch_stock_gap", "يوجد فرق بين رصيد الأصناف ومخزون الفروع",
            "There is a gap between product stock and branch stock",
            "راجع مزامنة branch_stock أولاً قبل أي قيد تسوية محاسبي.",
            "Review branch_stock synchronization first before posting any accounting adjustment."));
    if (json_number(facts["zero_cost_items"]) > 0)
        suggestions.push_back(suggestion(
            "high", "zero_cost_items", "توجد أصناف بكمية موجبة وتكلفة صفر",
            "There are positive-stock items with zero cost",
            "عالج تكلفة هذه الأصناف من المشتريات أو متوسط التكلفة قبل اعتماد التسوية.",
            "Fix the cost of these items from purchases or weighted average cost before approving reconciliation."));
    if (json_number(facts["negative_stock_items"]) > 0)
        suggestions.push_back(suggestion(
            "medium", "negative_stock_items", "توجد أصناف بمخزون سالب", "There are items with negative stock",
            "راجع تواريخ البيع/الشراء أو اسمح بالتسوية بعد تصحيح الرصيد السالب.",
            "Review sales/purchases timing or reconcile after correcting negative stock balances."));
    // The ledger is named only when product and branch stock agree in value. With an inventory gap
    // of 150 and a branch gap of 12, the branch suggestion appears and this one does not, because
    // the stock figures have to be settled first.
    if (std::fabs(branch_gap) <= 0.009 && std::fabs(inventory_gap) > 0.009)
        suggestions.push_back(suggestion(
            "high", "gl_inventory_gap", "المخزون التشغيلي متطابق داخلياً لكن حساب المخزون في الأستاذ مختلف",
            "Operational inventory is internally consistent but the GL inventory account differs",
            "هذا يشير غالباً إلى قيد افتتاحي/تسوية/ترحيل ناقص في حساب المخزون، وليس إلى مشكلة رصيد صنف.",
            "This usually indicates a missing opening/adjustment/posting in the inventory GL account, not a product "
            "stock quantity issue."));
    // Has to stay after the other checks, because it reads the list they fill: a zero-cost or
    // negative item is enough to withhold the all-clear, even when both gaps are closed.
    if (suggestions.empty() && std::fabs(inventory_gap) <= 0.009)
        suggestions.push_back(suggestion("ok", "inventory_ok", "لا توجد فجوة رقابية في المخزون",
                                         "No inventory control gap detected", "الوضع الحالي سليم ولا يحتاج قيد تسوية.",
                                         "The current state is sound and does not require an adjustment entry."));
    return {{"inventory_gap", inventory_gap}, {"branch_gap", branch_gap}, {"suggestions", suggestions}};
}

// Despite the name, existing branch rows win over the product row: stock 10 with branch rows
// adding up to 7 becomes 7. Product stock is the source only for products that have no branch row.
// Both statements share one transaction, so neither takes effect without the other.
Json reconcile_branch_stock_from_products(Database& db, std::optional<int64_t> target_branch_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    // Without a requested branch, the lowest active id is taken, then the lowest id of any branch,
    // then 1. With branch 1 inactive and branch 3 active the target is 3; a null is_active counts
    // as active.
    int64_t target = 1;
    if (target_branch_id) {
        target = *target_branch_id;
    } else if (auto found = connection.scalar(
                   "SELECT COALESCE((SELECT MIN(id) FROM branches WHERE COALESCE(is_active, 1) = 1), "
                   "(SELECT MIN(id) FROM branches), 1)",
                   Json::array())) {
        target = json_id(*found).value_or(1);
    }
    // Must run before the update below. A product with stock 8 and no branch row gets a row of 8
    // here and keeps 8; without that row its branch sum would be 0 and the stock would be lost.
    int64_t inserted = connection.execute(
        "INSERT INTO branch_stock (branch_id, product_id, quantity) SELECT ?, p.id, COALESCE(p.stock_qty, 0) FROM "
        "products p WHERE NOT EXISTS (SELECT 1 FROM branch_stock b WHERE b.product_id = p.id)",
        Json::array({target}));
    // There is no WHERE, so the returned count is the number of products, not of those whose stock
    // differed.
    int64_t synced = connection.execute(
        "UPDATE products SET stock_qty = (SELECT TOTAL(b.quantity) FROM branch_stock b WHERE b.product_id = "
        "products.id)",
        Json::array());
    transaction.commit();
    // Dropped after the commit, so that a figure computed afresh reads the new stock.
    db.invalidate_product_caches();
    db.invalidate_reporting_caches();
    return {{"target_branch_id", target}, {"inserted_missing_branch_rows", inserted}, {"synced_products", synced}};
}

namespace {

struct TargetBranch {
    std::optional<int64_t> target_branch_id;
    static auto fields() {
        return std::tuple{parsed("target_branch_id", &TargetBranch::target_branch_id, json_id, nullptr)};
    }
};

}  // namespace

void register_inventory_control_operations(OperationRegistry& r) {
    // The two limited reports name the product and reporting cache groups, the same two that the
    // branch repair invalidates. The suggestions are registered without a memo.
    r.add<Limit<25>>({"get_inventory_control_gap_breakdown", Access::needs("accounting_view"),
                      Memo{20, kProductCaches | kReportingCaches}},
                     [](Database& db, const Limit<25>& q) -> Json { return get_inventory_control_gap_breakdown(db, q.limit); });
    r.add<Limit<50>>({"get_stock_anomalies_report", Access::needs("accounting_view"), Memo{20, kProductCaches | kReportingCaches}},
                     [](Database& db, const Limit<50>& q) -> Json { return get_stock_anomalies_report(db, q.limit); });
    r.add<NoArguments>({"get_inventory_control_fix_suggestions", Access::needs("accounting_view")},
                       [](Database& db, const NoArguments&) -> Json { return get_inventory_control_fix_suggestions(db); });
    r.add<TargetBranch>({"reconcile_branch_stock_from_products", Access::needs("manager_approve_risky_actions")},
                        [](Database& db, const TargetBranch& q) -> Json {
                            return reconcile_branch_stock_from_products(db, q.target_branch_id);
                        });
    r.add<NoArguments>({"rebuild_accounts_current_balance", Access::needs("manager_approve_risky_actions")},
                       [](Database& db, const NoArguments&) -> Json {
                           // The same rebuild that the negative-line repair runs after changing
                           // lines, offered here as an operation of its own.
                           rebuild_accounts_current_balance(db);
                           return true;
                       });
}

}  // namespace orvessa
