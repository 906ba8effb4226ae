// The analyses as the store exposes them; all read-only, for anyone allowed to see the reports.
#include <nlohmann/json.hpp>

#include "store/analytics/analytics.hpp"
#include "store/core/clock.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

using namespace analytics;

namespace {

int year_or_current(const Args& a) {
    if (auto year = a.opt_integer("year")) return static_cast<int>(*year);
    return std::stoi(today().substr(0, 4));
}

int whole(const Args& a, const char* name) { return static_cast<int>(a.integer(name)); }

const Access kReports = Access::needs("reports_view");

void register_sales_analyses(OperationRegistry& r) {
    r.add({"get_sales_summary", {{"start_date", nullptr}, {"end_date", nullptr}, {"branch_id", nullptr}}, kReports,
           Memo{15, kReportingCaches}},
          [](Database& db, const Args& a) -> Json {
              return get_sales_summary(db, a.opt_str("start_date"), a.opt_str("end_date"), a.opt_integer("branch_id"));
          });
    r.add({"get_detailed_report", {{"start_date", nullptr}, {"end_date", nullptr}, {"branch_id", nullptr}}, kReports},
          [](Database& db, const Args& a) -> Json {
              return get_detailed_report(db, a.opt_str("start_date"), a.opt_str("end_date"), a.opt_integer("branch_id"));
          });
    r.add({"get_monthly_sales", {{"year", nullptr}}, kReports, Memo{30, kReportingCaches}},
          [](Database& db, const Args& a) -> Json { return get_monthly_sales(db, year_or_current(a)); });
    r.add({"get_yearly_sales_comparison", {}, kReports},
          [](Database& db, const Args&) -> Json { return get_yearly_sales_comparison(db); });
    r.add({"get_monthly_growth_data", {{"year", nullptr}}, kReports},
          [](Database& db, const Args& a) -> Json { return get_monthly_growth_data(db, year_or_current(a)); });
    r.add({"get_hourly_sales_analysis", {{"days", 30}}, kReports},
          [](Database& db, const Args& a) -> Json { return get_hourly_sales_analysis(db, whole(a, "days")); });
    r.add({"get_top_products", {{"limit", 10}, {"start_date", nullptr}, {"end_date", nullptr}}, kReports},
          [](Database& db, const Args& a) -> Json {
              return get_top_products(db, a.integer("limit"), a.opt_str("start_date"), a.opt_str("end_date"));
          });
    r.add({"get_product_affinity_analysis", {{"limit", 10}}, kReports},
          [](Database& db, const Args& a) -> Json { return get_product_affinity_analysis(db, a.integer("limit")); });
    r.add({"get_category_profitability_analysis", {}, kReports},
          [](Database& db, const Args&) -> Json { return get_category_profitability_analysis(db); });
    r.add({"get_top_wholesale_products", {{"limit", 10}}, kReports},
          [](Database& db, const Args& a) -> Json { return get_top_wholesale_products(db, a.integer("limit")); });
    r.add({"get_monthly_debt_analysis", {{"limit", 6}}, kReports},
          [](Database& db, const Args& a) -> Json { return get_monthly_debt_analysis(db, a.integer("limit")); });
    r.add({"get_branch_profitability", {{"start_date", nullptr}, {"end_date", nullptr}}, kReports},
          [](Database& db, const Args& a) -> Json {
              return get_branch_profitability(db, a.opt_str("start_date"), a.opt_str("end_date"));
          });
}

void register_planners(OperationRegistry& r) {
    r.add({"get_inventory_transfer_recommendations",
           {{"days", 14}, {"min_coverage_days", 7}, {"excess_coverage_days", 30}, {"limit", 50}}, kReports},
          [](Database& db, const Args& a) -> Json {
              return get_inventory_transfer_recommendations(db, whole(a, "days"), a.num("min_coverage_days"),
                                                            a.num("excess_coverage_days"), a.integer("limit"));
          });
    r.add({"get_autonomous_replenishment_recommendations",
           {{"days", 30}, {"alert_within_days", 5}, {"target_cover_days", 14}, {"limit", 80}}, kReports},
          [](Database& db, const Args& a) -> Json {
              return get_autonomous_replenishment_recommendations(db, whole(a, "days"), a.num("alert_within_days"),
                                                                  a.num("target_cover_days"), a.integer("limit"));
          });
    r.add({"get_ai_demand_forecast", {{"days_history", 90}, {"days_ahead", 14}, {"limit", 40}}, kReports},
          [](Database& db, const Args& a) -> Json {
              return get_ai_demand_forecast(db, whole(a, "days_history"), whole(a, "days_ahead"), a.integer("limit"));
          });
    r.add({"get_ai_multi_branch_orchestration", {{"days", 30}, {"limit", 40}}, kReports},
          [](Database& db, const Args& a) -> Json {
              return get_ai_multi_branch_orchestration(db, whole(a, "days"), a.integer("limit"));
          });
}

}  // namespace

void register_analytics_operations(OperationRegistry& registry) {
    register_sales_analyses(registry);
    register_planners(registry);
}

}  // namespace orvessa
