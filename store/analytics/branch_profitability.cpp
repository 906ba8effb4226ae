// Profit per active branch: sales less returns, tax, cost of goods and expenses of the period.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "store/analytics/analytics.hpp"
#include "store/analytics/sales_filters.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::analytics {
namespace {

struct BranchFigures {
    int64_t invoices = 0;
    double gross = 0, tax = 0, cogs = 0, returns = 0, expenses = 0;
};

}  // namespace

Json get_branch_profitability(Database& db, const OptionalDay& start, const OptionalDay& end) {
    Connection& connection = db.get_connection();
    Json bounds = Json::array({day_or_null(start), day_or_null(end)});
    std::map<int64_t, BranchFigures> figures;
    for (const Json& row : connection.query("SELECT i.branch_id AS branch, COUNT(*) AS n, TOTAL(" + base("i.total") +
                                                ") AS gross, TOTAL(" + base("i.tax_amount") + ") AS tax FROM invoices i "
                                                "WHERE " + kPostedSale + " AND " + local_day_between("i", 1, 2) +
                                                " GROUP BY i.branch_id",
                                            bounds)) {
        if (!row["branch"].is_number_integer()) continue;
        BranchFigures& f = figures[row["branch"].get<int64_t>()];
        f.invoices = row["n"].get<int64_t>();
        f.gross = row["gross"].get<double>();
        f.tax = row["tax"].get<double>();
    }
    for (const Json& row : connection.query(
             "SELECT i.branch_id AS branch, TOTAL(ii.quantity * COALESCE(ii.cost_price, 0)) AS cogs FROM invoice_items ii "
             "JOIN invoices i ON i.id = ii.invoice_id WHERE " + std::string(kPostedSale) + " AND " +
                 local_day_between("i", 1, 2) + " GROUP BY i.branch_id",
             bounds))
        if (row["branch"].is_number_integer()) figures[row["branch"].get<int64_t>()].cogs = row["cogs"].get<double>();
    for (const Json& row : connection.query("SELECT r.branch_id AS branch, TOTAL(" + base("r.total", "r") +
                                                ") AS returned FROM returns r WHERE " + local_day_between("r", 1, 2) +
                                                " GROUP BY r.branch_id",
                                            bounds))
        if (row["branch"].is_number_integer()) figures[row["branch"].get<int64_t>()].returns = row["returned"].get<double>();
    // Expenses carry a business date, not a creation time.
    for (const Json& row : connection.query(
             "SELECT branch_id AS branch, TOTAL(" + base("amount", "expenses") + ") AS spent FROM expenses "
             "WHERE (?1 IS NULL OR substr(expense_date, 1, 10) >= ?1) AND (?2 IS NULL OR substr(expense_date, 1, 10) <= ?2) "
             "GROUP BY branch_id",
             bounds))
        if (row["branch"].is_number_integer()) figures[row["branch"].get<int64_t>()].expenses = row["spent"].get<double>();

    std::vector<Json> rows;
    for (const Json& branch :
         connection.query("SELECT id, name, branch_code FROM branches WHERE is_active = 1 ORDER BY id", Json::array())) {
        BranchFigures f = figures[branch["id"].get<int64_t>()];
        double net_sales = f.gross - f.returns;
        double gross_profit = net_sales - f.tax - f.cogs;
        double net_profit = gross_profit - f.expenses;
        rows.push_back({{"branch_id", branch["id"]},
                        {"branch_name", branch["name"]},
                        {"branch_code", branch["branch_code"]},
                        {"invoices_count", f.invoices},
                        {"gross_sales", round_money(f.gross)},
                        {"total_tax", round_money(f.tax)},
                        {"cogs", round_money(f.cogs)},
                        {"total_returns", round_money(f.returns)},
                        {"total_expenses", round_money(f.expenses)},
                        {"net_sales", round_money(net_sales)},
                        {"gross_profit", round_money(gross_profit)},
                        {"net_profit", round_money(net_profit)},
                        {"margin_pct", net_sales > 0 ? round_money(net_profit / net_sales * 100) : 0.0}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
        return a["net_profit"].get<double>() > b["net_profit"].get<double>();
    });
    return Json(rows);
}

}  // namespace orvessa::analytics
