// The analyses as the store exposes them; all read-only, for anyone allowed to see the reports.
#include <nlohmann/json.hpp>

#include "store/analytics/analytics.hpp"
#include "store/core/clock.hpp"
#include "store/core/common_requests.hpp"

namespace orvessa {

using namespace analytics;

namespace {

// The optional local days bound the sales an analysis reads.
struct BranchSales : OptionalPeriod {
    std::optional<int64_t> branch_id;
    static auto fields() {
        return std::tuple_cat(bounds(), std::tuple{field("branch_id", &BranchSales::branch_id, nullptr)});
    }
};

struct TopProducts : OptionalPeriod {
    int64_t limit = 10;
    static auto fields() { return std::tuple_cat(std::tuple{field("limit", &TopProducts::limit, 10)}, bounds()); }
};

int year_or_current(const Json& value) {
    std::optional<int64_t> year;
    request_fields::read(value, year);
    return year ? static_cast<int>(*year) : std::stoi(today().substr(0, 4));
}

struct Year {
    int year = 0;
    static auto fields() { return std::tuple{parsed("year", &Year::year, year_or_current, nullptr)}; }
};

struct HourlyWindow {
    int days = 30;
    static auto fields() { return std::tuple{field("days", &HourlyWindow::days, 30)}; }
};

struct TransferPlan {
    int days = 14;
    double min_coverage_days = 7;
    double excess_coverage_days = 30;
    int64_t limit = 50;
    static auto fields() {
        using R = TransferPlan;
        return std::tuple{field("days", &R::days, 14), field("min_coverage_days", &R::min_coverage_days, 7),
                          field("excess_coverage_days", &R::excess_coverage_days, 30), field("limit", &R::limit, 50)};
    }
};

struct ReplenishmentPlan {
    int days = 30;
    double alert_within_days = 5;
    double target_cover_days = 14;
    int64_t limit = 80;
    static auto fields() {
        using R = ReplenishmentPlan;
        return std::tuple{field("days", &R::days, 30), field("alert_within_days", &R::alert_within_days, 5),
                          field("target_cover_days", &R::target_cover_days, 14), field("limit", &R::limit, 80)};
    }
};

struct DemandForecast {
    int days_history = 90;
    int days_ahead = 14;
    int64_t limit = 40;
    static auto fields() {
        using R = DemandForecast;
        return std::tuple{field("days_history", &R::days_history, 90), field("days_ahead", &R::days_ahead, 14),
                          field("limit", &R::limit, 40)};
    }
};

struct BranchOrchestration {
    int days = 30;
    int64_t limit = 40;
    static auto fields() {
        return std::tuple{field("days", &BranchOrchestration::days, 30), field("limit", &BranchOrchestration::limit, 40)};
    }
};

const Access kReports = Access::needs("reports_view");

void register_sales_analyses(OperationRegistry& r) {
    r.add<BranchSales>({"get_sales_summary", kReports, Memo{15, kReportingCaches}},
                       [](Database& db, const BranchSales& q) -> Json {
                           return get_sales_summary(db, q.start_date, q.end_date, q.branch_id);
                       });
    r.add<BranchSales>({"get_detailed_report", kReports}, [](Database& db, const BranchSales& q) -> Json {
        return get_detailed_report(db, q.start_date, q.end_date, q.branch_id);
    });
    r.add<Year>({"get_monthly_sales", kReports, Memo{30, kReportingCaches}},
                [](Database& db, const Year& q) -> Json { return get_monthly_sales(db, q.year); });
    r.add<NoArguments>({"get_yearly_sales_comparison", kReports},
                       [](Database& db, const NoArguments&) -> Json { return get_yearly_sales_comparison(db); });
    r.add<Year>({"get_monthly_growth_data", kReports},
                [](Database& db, const Year& q) -> Json { return get_monthly_growth_data(db, q.year); });
    r.add<HourlyWindow>({"get_hourly_sales_analysis", kReports},
                        [](Database& db, const HourlyWindow& q) -> Json { return get_hourly_sales_analysis(db, q.days); });
    r.add<TopProducts>({"get_top_products", kReports}, [](Database& db, const TopProducts& q) -> Json {
        return get_top_products(db, q.limit, q.start_date, q.end_date);
    });
    r.add<Limit<10>>({"get_product_affinity_analysis", kReports},
                     [](Database& db, const Limit<10>& q) -> Json { return get_product_affinity_analysis(db, q.limit); });
    r.add<NoArguments>({"get_category_profitability_analysis", kReports},
                       [](Database& db, const NoArguments&) -> Json { return get_category_profitability_analysis(db); });
    r.add<Limit<10>>({"get_top_wholesale_products", kReports},
                     [](Database& db, const Limit<10>& q) -> Json { return get_top_wholesale_products(db, q.limit); });
    r.add<Limit<6>>({"get_monthly_debt_analysis", kReports},
                    [](Database& db, const Limit<6>& q) -> Json { return get_monthly_debt_analysis(db, q.limit); });
    r.add<OptionalPeriod>({"get_branch_profitability", kReports}, [](Database& db, const OptionalPeriod& q) -> Json {
        return get_branch_profitability(db, q.start_date, q.end_date);
    });
}

void register_planners(OperationRegistry& r) {
    r.add<TransferPlan>({"get_inventory_transfer_recommendations", kReports}, [](Database& db, const TransferPlan& q) -> Json {
        return get_inventory_transfer_recommendations(db, q.days, q.min_coverage_days, q.excess_coverage_days, q.limit);
    });
    r.add<ReplenishmentPlan>({"get_autonomous_replenishment_recommendations", kReports},
                             [](Database& db, const ReplenishmentPlan& q) -> Json {
                                 return get_autonomous_replenishment_recommendations(db, q.days, q.alert_within_days,
                                                                                     q.target_cover_days, q.limit);
                             });
    r.add<DemandForecast>({"get_ai_demand_forecast", kReports}, [](Database& db, const DemandForecast& q) -> Json {
        return get_ai_demand_forecast(db, q.days_history, q.days_ahead, q.limit);
    });
    r.add<BranchOrchestration>({"get_ai_multi_branch_orchestration", kReports},
                               [](Database& db, const BranchOrchestration& q) -> Json {
                                   return get_ai_multi_branch_orchestration(db, q.days, q.limit);
                               });
}

}  // namespace

void register_analytics_operations(OperationRegistry& registry) {
    register_sales_analyses(registry);
    register_planners(registry);
}

}  // namespace orvessa
