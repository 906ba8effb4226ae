// Demand forecast per branch and product from the recent daily rate, with a suggested reorder and a risk level.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/analytics/analytics.hpp"
#include "store/analytics/sales_filters.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::analytics {

Json get_ai_demand_forecast(Database& db, int days_history, int days_ahead, int64_t limit) {
    days_history = std::clamp(days_history, 30, 365);
    days_ahead = std::clamp(days_ahead, 7, 60);
    limit = std::clamp<int64_t>(limit, 10, 200);
    // Lines are summed per branch and product first; products and branches are then read once per group, not once
    // per line.
    Statement statement = db.get_connection().cached(
        std::string("SELECT s.branch_id, COALESCE(b.name, '-'), p.id, p.name, s.sold, COALESCE(p.stock_qty, 0), "
                    "COALESCE(p.min_stock_qty, 0) FROM (SELECT i.branch_id, ii.product_id, TOTAL(ii.quantity * COALESCE(ii.quantity_per_unit, 1)) AS sold "
                    "FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id WHERE ") +
        kPostedSale + " AND DATE(i.created_at, 'localtime') >= ?1 GROUP BY i.branch_id, ii.product_id) s "
                      "JOIN products p ON p.id = s.product_id LEFT JOIN branches b ON b.id = s.branch_id "
                      "WHERE p.is_active = 1 AND COALESCE(p.is_service, 0) = 0 ORDER BY s.sold DESC LIMIT ?2");
    statement.bind_text(1, days_before_today(days_history));
    statement.bind_int(2, 2 * limit);
    std::vector<Json> rows;
    while (statement.step()) {
        double daily = statement.get_double(4) / days_history;
        double stock = statement.get_double(5);
        double min_stock = statement.get_double(6);
        double forecast = round_money(daily * days_ahead, 3);
        double target_minimum = std::max(min_stock, daily * std::max(7.0, days_ahead * 0.5));
        double reorder = std::max(0.0, forecast + target_minimum - stock);
        const char* risk = stock < 3 * daily ? "high" : stock < 7 * daily ? "medium" : "low";
        rows.push_back({{"branch_id", statement.get_value(0)},
                        {"branch_name", statement.get_value(1)},
                        {"product_id", statement.get_int(2)},
                        {"product_name", statement.get_value(3)},
                        {"avg_daily_qty", round_money(daily, 3)},
                        {"forecast_qty", forecast},
                        {"stock_qty", stock},
                        {"suggested_reorder_qty", round_money(reorder, 3)},
                        {"risk", risk}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
        bool ha = a["risk"] == "high", hb = b["risk"] == "high";
        if (ha != hb) return ha;
        return a["suggested_reorder_qty"].get<double>() > b["suggested_reorder_qty"].get<double>();
    });
    rows.resize(std::min<size_t>(rows.size(), static_cast<size_t>(limit)));
    return Json(rows);
}

}  // namespace orvessa::analytics
