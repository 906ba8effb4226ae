// The dashboard's two charts drawn from the books: net sales of each of the last days, and the expenses of a
// period by category.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "store/analytics/sales_filters.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/insights/insight_support.hpp"
#include "store/insights/insights.hpp"

namespace orvessa::insights {

// Supplies two independent chart series straight from the database. The first method totals posted
// sales and then returns per local day into one map keyed by date text, and walks the calendar to
// give one row per day, oldest first. The second leaves all the grouping and rounding to a single
// query over expenses.
Json get_daily_net_sales(Database& db, int days) {
    days = std::clamp(days, 1, 31);
    const std::string first = day_after_today(1 - days);
    using analytics::base;
    Connection& connection = db.get_connection();
    // The sales summary's own definitions, one group per local day: posted sales less returns.
    std::map<std::string, double> net;
    Statement sales = connection.cached("SELECT DATE(i.created_at, 'localtime') AS day, TOTAL(" + base("i.total") +
                                        ") FROM invoices i WHERE " + analytics::kPostedSale +
                                        " AND DATE(i.created_at, 'localtime') >= ?1 GROUP BY day");
    sales.bind_text(1, first);
    while (sales.step()) net[sales.get_text(0)] += sales.get_double(1);
    // Returns count on the day they were made, not on the day of the original sale, so a day's net
    // can be negative.
    Statement returns = connection.cached("SELECT DATE(r.created_at, 'localtime') AS day, TOTAL(" + base("r.total", "r") +
                                          ") FROM returns r WHERE DATE(r.created_at, 'localtime') >= ?1 GROUP BY day");
    returns.bind_text(1, first);
    while (returns.step()) net[returns.get_text(0)] -= returns.get_double(1);

    Json rows = Json::array();
    // Walking the calendar instead of the map fills quiet days with 0. For 7 days the offsets run
    // from -6 to 0, so today is included.
    for (int offset = 1 - days; offset <= 0; ++offset) {
        std::string day = day_after_today(offset);
        auto found = net.find(day);
        rows.push_back({{"date", day}, {"net_sales", round_money(found == net.end() ? 0.0 : found->second)}});
    }
    return rows;
}

Json get_expenses_by_category(Database& db, const std::string& start_date, const std::string& end_date) {
    // Only the date part of each argument is used, and both end days count. A missing exchange
    // rate is taken as 1.
    return db.get_connection().query(
        "SELECT category, ROUND(TOTAL(amount * COALESCE(exchange_rate, 1)), 2) AS total FROM expenses WHERE "
        "DATE(expense_date, 'localtime') BETWEEN ? AND ? GROUP BY category ORDER BY total DESC, category",
        Json::array({start_date.substr(0, 10), end_date.substr(0, 10)}));
}

}  // namespace orvessa::insights
