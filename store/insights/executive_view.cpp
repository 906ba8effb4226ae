// The executive command centre: the period's sales, the cash outlook, governance, HR, the stock items most at
// risk and the first customer actions on one page.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/analytics/analytics.hpp"
#include "store/core/database.hpp"
#include "store/insights/insight_support.hpp"
#include "store/insights/insights.hpp"

namespace orvessa::insights {

namespace {

// Assembles one page from reports that other functions compute, adding no figures of its own.
// compute_executive_view fetches them for a shared period, and first_rows trims the longer lists,
// keeping the source order and stopping once enough rows pass the test.
Json first_rows(const Json& rows, size_t count, bool (*keep)(const Json&)) {
    Json kept = Json::array();
    for (const Json& row : rows) {
        if (kept.size() >= count) break;
        if (keep(row)) kept.push_back(row);
    }
    return kept;
}

Json compute_executive_view(Database& db, int days) {
    const std::string start = window_start(days);
    const std::string end = day_after_today(0);
    // The outlook stays at 30 days, and the history never drops below 60, so a 7-day page doesn't
    // forecast from a single week.
    Json cash = get_autonomous_cashflow_commander(db, 30, std::max(60, days), 5);
    Json demand = analytics::get_ai_demand_forecast(db, std::max(60, days), 14, 10);
    Json growth = get_crm_ai_growth_actions(db, days, 10);
    return {{"period", {{"start_date", start}, {"end_date", end}, {"days", days}}},
            {"sales_summary", analytics::get_sales_summary(db, start, end, std::nullopt)},
            {"cashflow_summary", cash["summary"]},
            {"cashflow_actions", cash["actions"]},
            {"governance", get_financial_governance_digest(db, days)},
            {"hr_digest", get_hr_operational_digest(db, std::nullopt, std::nullopt)},
            {"demand_risks_top", first_rows(demand, 5, [](const Json& row) { return row["risk"] == "high"; })},
            {"crm_actions_top", first_rows(growth, 5, [](const Json&) { return true; })}};
}

}  // namespace

// The limits equal those of the governance digest, so both report the same number of days.
Json get_executive_command_center(Database& db, int days) {
    days = std::clamp(days, 7, 180);
    return memoised_per_days(db, "get_executive_command_center", days, compute_executive_view);
}

}  // namespace orvessa::insights
