// Production reads: the recipe readiness preview, the order listing, the dashboard, the variance report with
// its accounting snapshot, the open-orders report, and one account's cumulative balance.
#include "store/production/production_reports.hpp"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/row_values.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/production/production_accounts.hpp"
#include "store/stock/stock.hpp"

namespace orvessa {

namespace {

// Answers each production read with JSON built from SELECT queries, doing the ratios, shortages
// and rounding in C++. Placeholders are filled from a JSON array in the order the ? marks appear,
// so a clause and its value have to be added in step. The dashboard and the variance report share
// one time window, one list of summed columns and one struct of totals, which keeps their figures
// comparable. The open-orders report has its own query and works out material, work in process and
// remaining cost row by row. Ledger balances come from a single helper that both the variance and
// open-orders reports use.
double round_quantity(double value) { return round_money(value, 3); }

// " AND o.branch_id = ?" for a given branch; nothing for 0 or none (every branch).
std::string branch_clause(std::optional<int64_t> branch_id, Json& params) {
    // The empty string leaves the caller's WHERE untouched, and nothing is pushed, so text and
    // parameters still agree in number.
    if (!branch_id || *branch_id <= 0) return "";
    // The id is pushed while the caller is still joining its SQL text. Values for earlier
    // placeholders must already be in params, and those for later ones must be pushed afterwards.
    params.push_back(*branch_id);
    // An order stored without a branch counts as branch 1.
    return " AND COALESCE(o.branch_id, 1) = ?";
}

// Steps back in blocks of 24 hours from the current moment, not from midnight: 7 days asked for at
// 15:00 on the 10th starts at 15:00 on the 3rd, unless the clocks changed between. Zero or
// negative days count as 1. The fixed-width text sorts in time order, which lets the queries
// compare it with created_at directly.
std::string window_start(int64_t days) {
    auto since = clock().now() - std::chrono::hours(24) * std::max<int64_t>(days, 1);
    return format_local(since, "%Y-%m-%d %H:%M:%S");
}

// Sums are kept unrounded here so that rows can be added together and ratios taken before any
// rounding. The zero defaults let a fresh value serve as the start of a running sum.
struct ProcessedTotals {
    int64_t orders = 0;
    double produced = 0;
    double waste = 0;
    double labour = 0;
    double other = 0;
    double total = 0;
};

// The keys are the aliases in kTotalsColumns; renaming one there means renaming it here.
ProcessedTotals totals_of(const Json& row) {
    return {static_cast<int64_t>(number_of(row, "orders_count")), number_of(row, "produced_qty"),
            number_of(row, "waste_qty"),    number_of(row, "labor_cost"),
            number_of(row, "other_costs"),  number_of(row, "total_cost")};
}

// Ratios come from the raw sums and fall back to 0 when there is nothing to divide by. With 90
// produced, 10 wasted and a total cost of 500, avg_unit_cost is 500 / 90 = 5.56, waste_rate is 10
// / 100 = 10 percent and cost_per_processed_unit is 500 / 100 = 5. The first loads the waste onto
// the good output, the last spreads the cost over everything processed.
Json variance_figures(const ProcessedTotals& t) {
    double processed = t.produced + t.waste;
    return {{"orders_count", t.orders},
            {"produced_qty", round_quantity(t.produced)},
            {"waste_qty", round_quantity(t.waste)},
            {"labor_cost", round_money(t.labour)},
            {"other_costs", round_money(t.other)},
            {"total_cost", round_money(t.total)},
            {"avg_unit_cost", t.produced > 0 ? round_money(t.total / t.produced) : 0.0},
            {"waste_rate", processed > 0 ? round_money(t.waste / processed * 100.0) : 0.0},
            {"cost_per_processed_unit", processed > 0 ? round_cost(t.total / processed) : 0.0}};
}

// Needs production_orders under the alias o. SUM yields NULL over no rows or only NULLs, hence the
// COALESCE around each one.
const char* const kTotalsColumns =
    "COUNT(*) AS orders_count, COALESCE(SUM(o.quantity_produced), 0) AS produced_qty, "
    "COALESCE(SUM(o.waste_quantity), 0) AS waste_qty, COALESCE(SUM(o.labor_cost), 0) AS labor_cost, "
    "COALESCE(SUM(o.other_costs), 0) AS other_costs, COALESCE(SUM(o.total_cost), 0) AS total_cost";

// Gives one row per posting slot, in the fixed order of the array, including slots that have no
// account chosen.
Json accounting_snapshot(Database& db) {
    ProductionAccounts accounts = read_production_accounts(db);
    struct Slot {
        const char* slot;
        std::optional<int64_t> account;
        const char* label;
    };
    const Slot slots[] = {{"raw_materials", accounts.raw_materials, "مخزون المواد الخام"},
                          {"work_in_process", accounts.work_in_process, "تحت التشغيل"},
                          {"finished_goods", accounts.finished_goods, "مخزون الإنتاج التام"},
                          {"labor_absorption", accounts.labour_absorbed, "تحميل عمالة الإنتاج"},
                          {"overhead_absorption", accounts.overhead_absorbed, "تحميل المصاريف الصناعية"},
                          {"waste_expense", accounts.waste, "هدر الإنتاج"}};
    Json rows = Json::array();
    for (const Slot& slot : slots) {
        // A slot with no account, or whose account row is gone, continues with an empty object, so
        // it still appears in the list.
        Json account = slot.account ? db.get_connection()
                                          .query_one("SELECT code, name FROM accounts WHERE id = ?",
                                                     Json::array({*slot.account}))
                                          .value_or(Json::object())
                                    : Json::object();
        rows.push_back({{"slot", slot.slot},
                        {"label", slot.label},
                        {"account_id", opt_json(slot.account)},
                        {"account_code", column_value(account, "code")},
                        {"account_name", column_value(account, "name")},
                        {"balance", get_account_balance_snapshot(db, slot.account)}});
    }
    return rows;
}

// Whole days from a stored local "YYYY-MM-DD HH:MM:SS" to now; 0 when unreadable.
int64_t age_in_days(const std::string& created_at) {
    // Both times are local but are parsed as UTC; the same offset is left out of each, so it
    // cancels in the subtraction.
    if (!is_calendar_date_time(created_at)) return 0;
    auto now = parse_utc(local_timestamp());
    auto age = now - parse_utc(created_at);
    // Hours are cut to whole numbers before the division, so 47 h 59 min is 1 day. A creation time
    // ahead of the clock gives 0, not a negative age.
    return std::max<int64_t>(std::chrono::duration_cast<std::chrono::hours>(age).count() / 24, 0);
}

}  // namespace

// Scales each recipe line by the quantity asked for and compares it with the branch's stock.
// Nothing is reserved, so the answer holds only for the moment it is read.
Json get_production_recipe_snapshot(Database& db, int64_t product_id, double quantity, int64_t branch_id) {
    Connection& connection = db.get_connection();
    auto product = commerce::product_row(connection, product_id);
    if (!product)
        throw UserError("not_found", "المنتج رقم " + std::to_string(product_id) + " غير موجود",
                        "Product " + std::to_string(product_id) + " does not exist");
    // Stock is looked up in one branch, so 0 cannot mean every branch as it does in the reports;
    // it falls back to branch 1.
    if (branch_id <= 0) branch_id = 1;
    Json components = Json::array();
    int64_t shortages = 0;
    double material = 0, shortage_value = 0;
    for (const Json& row :
         connection.query("SELECT pc.component_product_id, pc.quantity, c.name, c.unit, COALESCE(c.cost_price, 0) "
                          "AS cost_price FROM product_components pc JOIN products c ON c.id = pc.component_product_id "
                          "WHERE pc.product_id = ? ORDER BY c.name, pc.id",
                          Json::array({product_id}))) {
        int64_t component_id = json_id(row["component_product_id"]).value_or(0);
        double per_unit = number_of(row, "quantity");
        double needed = per_unit * quantity;
        double available = get_branch_stock_quantity(db, component_id, branch_id);
        // Rounding to 3 decimals keeps floating-point residue from counting as a shortage: 3 × 0.1
        // exceeds 0.3 by a tiny fraction, which rounds to 0. A real gap survives, as with 2.5
        // needed and 2 available, which is short by 0.5.
        double shortage = std::max(0.0, round_quantity(needed - available));
        double cost = number_of(row, "cost_price");
        // Added up unrounded, so material_cost can differ from the sum of the rounded line_cost
        // values: three lines of 0.334 show 0.33 each but total 1.00.
        material += cost * needed;
        shortage_value += shortage * cost;
        if (shortage > 0) ++shortages;
        components.push_back({{"component_product_id", component_id},
                              {"name", row["name"]},
                              {"unit", row["unit"]},
                              {"quantity_per_unit", per_unit},
                              {"needed_qty", needed},
                              {"available_qty", available},
                              {"shortage_qty", shortage},
                              {"cost_price", cost},
                              {"line_cost", round_money(cost * needed)},
                              {"is_short", shortage > 0}});
    }
    // A shortage is reported, not refused. The negative-stock setting travels with it so the
    // caller can judge whether it matters; only the stored text "1" counts as allowed.
    return {{"product",
             {{"id", product_id},
              {"name", column_value(*product, "name")},
              {"unit", column_value(*product, "unit")},
              {"cost_price", number_of(*product, "cost_price")}}},
            {"quantity", quantity},
            {"branch_id", branch_id},
            {"allow_negative_stock", db.get_setting("allow_negative_stock", "0").value_or("0") == "1"},
            {"components", components},
            {"component_count", components.size()},
            {"shortage_count", shortages},
            {"has_shortage", shortages > 0},
            {"material_cost", round_money(material)},
            {"shortage_value", round_money(shortage_value)}};
}

// LEFT JOINs keep an order in the list even when its product, user or recipe version row is
// missing.
Json get_production_orders(Database& db, int64_t limit, int64_t offset, std::optional<int64_t> branch_id,
                           const std::string& search_text) {
    Json params = Json::array();
    std::string sql =
        "SELECT o.*, p.name AS product_name, p.unit AS product_unit, u.full_name AS user_name, "
        "v.version_no AS recipe_version_no FROM production_orders o "
        "LEFT JOIN products p ON p.id = o.product_id LEFT JOIN users u ON u.id = o.user_id "
        "LEFT JOIN product_recipe_versions v ON v.id = o.recipe_version_id WHERE 1 = 1" +
        branch_clause(branch_id, params);
    // ascii_lower and SQLite's built-in lower() both fold ASCII letters only, so the two sides of
    // the comparison agree and Arabic text is matched as typed.
    std::string search = ascii_lower(trim_text(search_text));
    if (!search.empty()) {
        // instr, not LIKE: the user's text is matched as it stands, % and _ included.
        sql += " AND (instr(lower(COALESCE(o.production_number, '')), ?) > 0 OR "
               "instr(lower(COALESCE(p.name, '')), ?) > 0)";
        // Pushed twice because the clause has two placeholders, one for the order number and one
        // for the product name.
        params.push_back(search);
        params.push_back(search);
    }
    // Completed orders sort by completion time and the others by creation time. The id settles
    // ties, so rows with equal times keep a fixed order from page to page.
    sql += " ORDER BY COALESCE(o.completed_at, o.created_at) DESC, o.id DESC LIMIT ? OFFSET ?";
    // SQLite reads a negative LIMIT as no limit at all, so the value is raised to at least 1.
    params.push_back(std::max<int64_t>(limit, 1));
    params.push_back(std::max<int64_t>(offset, 0));
    return db.get_connection().query(sql, params);
}

Json get_production_dashboard(Database& db, std::optional<int64_t> branch_id, int64_t days) {
    // The window start goes in first because its placeholder comes before the branch's in the text
    // below.
    Json params = Json::array({window_start(days)});
    std::string sql = std::string("SELECT ") + kTotalsColumns +
                      " FROM production_orders o WHERE o.created_at >= ?" + branch_clause(branch_id, params);
    // An aggregate without GROUP BY returns one row even when no order matches, with a count of 0
    // and sums of 0.
    ProcessedTotals t = totals_of(db.get_connection().query_one(sql, params).value_or(Json::object()));
    return {{"orders_count", t.orders},
            {"produced_qty", round_quantity(t.produced)},
            {"waste_qty", round_quantity(t.waste)},
            {"total_cost", round_money(t.total)},
            {"avg_unit_cost", t.produced > 0 ? round_money(t.total / t.produced) : 0.0},
            {"days", std::max<int64_t>(days, 1)}};
}

Json get_production_variance_report(Database& db, std::optional<int64_t> branch_id, int64_t days) {
    Json params = Json::array({window_start(days)});
    std::string sql = std::string("SELECT o.product_id, p.name AS product_name, p.unit AS product_unit, ") +
                      kTotalsColumns +
                      " FROM production_orders o LEFT JOIN products p ON p.id = o.product_id WHERE o.created_at >= ?" +
                      branch_clause(branch_id, params) + " GROUP BY o.product_id ORDER BY total_cost DESC, produced_qty DESC";
    Json rows = Json::array();
    // The summary's ratios are computed again from these sums, not averaged over the rows. If one
    // product costs 500 for 100 units and another 500 for 25, the rows show 5 and 20, while the
    // summary shows 1000 / 125 = 8.
    ProcessedTotals sum;
    for (const Json& row : db.get_connection().query(sql, params)) {
        ProcessedTotals t = totals_of(row);
        sum.orders += t.orders;
        sum.produced += t.produced;
        sum.waste += t.waste;
        sum.labour += t.labour;
        sum.other += t.other;
        sum.total += t.total;
        Json line = variance_figures(t);
        line["product_id"] = row["product_id"];
        line["product_name"] = row["product_name"];
        line["product_unit"] = row["product_unit"];
        rows.push_back(line);
    }
    // The snapshot holds ledger balances as they stand now; neither the branch nor the days filter
    // applies to them.
    return {{"days", std::max<int64_t>(days, 1)},
            {"rows", rows},
            {"summary", variance_figures(sum)},
            {"accounting_snapshot", accounting_snapshot(db)}};
}

Json get_open_production_orders_report(Database& db, std::optional<int64_t> branch_id, int64_t limit) {
    Json params = Json::array();
    // A NULL or empty status is read as draft in both the filter and the returned column. Material
    // is summed in a subquery, so an order with several consumption lines still gives a single
    // row.
    std::string sql =
        "SELECT o.id, o.production_number, o.product_id, p.name AS product_name, p.unit AS product_unit, "
        "COALESCE(NULLIF(o.status, ''), 'draft') AS status, o.quantity_produced, COALESCE(o.waste_quantity, 0) AS "
        "waste_quantity, COALESCE(o.total_cost, 0) AS total_cost, o.created_at, o.branch_id, "
        "(SELECT COALESCE(SUM(c.quantity_used * COALESCE(c.unit_cost, 0)), 0) FROM production_consumption c "
        "WHERE c.order_id = o.id) AS material_sum FROM production_orders o LEFT JOIN products p ON p.id = o.product_id "
        "WHERE COALESCE(NULLIF(o.status, ''), 'draft') IN ('draft', 'released', 'materials_issued')" +
        branch_clause(branch_id, params) + " ORDER BY o.created_at DESC, o.id DESC LIMIT ?";
    // The limit's placeholder is the last in the text, so it is pushed after the branch. The
    // summary below covers only the rows this limit lets through.
    params.push_back(std::max<int64_t>(limit, 1));
    Json rows = Json::array();
    int64_t drafts = 0, released = 0, issued = 0;
    double material_total = 0, planned_total = 0, wip_total = 0, remaining_total = 0;
    for (Json row : db.get_connection().query(sql, params)) {
        std::string status = text_of(row, "status");
        // Rounded per row before being added, so the summary equals the sum of the figures shown.
        double material = round_money(number_of(row, "material_sum"));
        double planned = round_money(number_of(row, "total_cost"));
        // Material enters work in process only at the issue stage; before that the order has a
        // planned cost but no open value.
        double open_wip = status == "materials_issued" ? material : 0.0;
        // With 500 planned and 320 of material, a released order has 500 remaining and an issued
        // one 180. Material above the plan gives 0, not a negative.
        double remaining = round_money(std::max(planned - open_wip, 0.0));
        double quantity = number_of(row, "quantity_produced");
        drafts += status == "draft";
        released += status == "released";
        issued += status == "materials_issued";
        material_total += material;
        planned_total += planned;
        wip_total += open_wip;
        remaining_total += remaining;
        row.erase("material_sum");
        row["material_cost"] = material;
        row["planned_total_cost"] = planned;
        row["open_wip_value"] = open_wip;
        row["remaining_planned_cost"] = remaining;
        row["open_quantity"] = quantity;
        row["planned_processed_qty"] = quantity + number_of(row, "waste_quantity");
        row["age_days"] = age_in_days(text_of(row, "created_at"));
        rows.push_back(row);
    }
    // wip_account_balance is the ledger's figure for the whole account, whatever branch was asked
    // for, while open_wip_value is added up from the listed orders.
    return {{"rows", rows},
            {"summary",
             {{"open_orders", rows.size()},
              {"draft_orders", drafts},
              {"released_orders", released},
              {"issued_orders", issued},
              {"material_cost", round_money(material_total)},
              {"planned_total_cost", round_money(planned_total)},
              {"open_wip_value", round_money(wip_total)},
              {"remaining_planned_cost", round_money(remaining_total)},
              {"wip_account_balance", get_account_balance_snapshot(db, read_production_accounts(db).work_in_process)}}}};
}

// Positive means a debit balance: an opening 100 with 50 debited and 200 credited gives -50. The
// LEFT JOIN keeps an account with no totals row, which then shows its opening balance alone.
double get_account_balance_snapshot(Database& db, std::optional<int64_t> account_id) {
    if (!account_id) return 0;
    Statement statement = db.get_connection().cached(
        "SELECT COALESCE(a.opening_balance, 0) + COALESCE(t.debit, 0) - COALESCE(t.credit, 0) FROM accounts a "
        "LEFT JOIN journal_account_totals t ON t.account_id = a.id WHERE a.id = ?");
    statement.bind_int(1, *account_id);
    // An id with no account row gives 0, the same answer as no account at all.
    if (!statement.step()) return 0;
    return round_money(statement.get_double(0));
}

}  // namespace orvessa
