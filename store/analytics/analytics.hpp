// Read-only sales analyses and stock planners: plain aggregates over sales, returns, stock and purchases,
// then fixed arithmetic rules in memory. None of them writes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

namespace analytics {

using OptionalDay = std::optional<std::string>;

Json get_sales_summary(Database& db, const OptionalDay& start, const OptionalDay& end, std::optional<int64_t> branch_id);
Json get_detailed_report(Database& db, const OptionalDay& start, const OptionalDay& end, std::optional<int64_t> branch_id);
Json get_monthly_sales(Database& db, int year);
Json get_yearly_sales_comparison(Database& db);
Json get_monthly_growth_data(Database& db, int year);
Json get_hourly_sales_analysis(Database& db, int days);

Json get_top_products(Database& db, int64_t limit, const OptionalDay& start, const OptionalDay& end);
Json get_product_affinity_analysis(Database& db, int64_t limit);
Json get_category_profitability_analysis(Database& db);
Json get_top_wholesale_products(Database& db, int64_t limit);
Json get_monthly_debt_analysis(Database& db, int64_t limit);

Json get_branch_profitability(Database& db, const OptionalDay& start, const OptionalDay& end);

Json get_inventory_transfer_recommendations(Database& db, int days, double min_coverage_days,
                                            double excess_coverage_days, int64_t limit);
Json get_autonomous_replenishment_recommendations(Database& db, int days, double alert_within_days,
                                                  double target_cover_days, int64_t limit);
Json get_ai_demand_forecast(Database& db, int days_history, int days_ahead, int64_t limit);
Json get_ai_multi_branch_orchestration(Database& db, int days, int64_t limit);

}  // namespace analytics

void register_analytics_operations(OperationRegistry& registry);

}  // namespace orvessa
