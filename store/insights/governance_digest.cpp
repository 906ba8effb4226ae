// The tax and posting governance digest: what the period's sales booked as tax against what their rates give,
// invoices left unposted, and the period's risk alerts.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/analytics/sales_filters.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/insights/insight_support.hpp"
#include "store/insights/insights.hpp"

namespace orvessa::insights {

Json get_financial_governance_digest(Database& db, int days) {
    days = std::clamp(days, 7, 180);
    const std::string since = window_start(days);
    using analytics::base;
    Json sums = db.get_connection().query(
        "SELECT COUNT(*) AS invoices, TOTAL(" + base("i.total") + ") AS gross, TOTAL(" + base("i.tax_amount") +
            ") AS booked, TOTAL(" + base("i.discount_value") +
            ") AS discounts, TOTAL(CASE WHEN i.tax_rate > 0 THEN MAX(COALESCE(i.subtotal, 0) - "
            "COALESCE(i.discount_value, 0), 0) * COALESCE(i.exchange_rate, 1) * i.tax_rate / 100.0 END) AS expected, "
            "TOTAL(CASE WHEN i.is_posted = 0 THEN 1 END) AS unposted FROM invoices i WHERE i.invoice_type = 'sale' "
            "AND COALESCE(i.status, '') <> 'draft' AND DATE(i.created_at, 'localtime') >= ?",
        Json::array({since}))[0];
    Json alerts = get_fraud_leakage_alerts(db, days, 10);
    int64_t high = std::count_if(alerts.begin(), alerts.end(), [](const Json& a) { return a["severity"] == "high"; });
    double booked = number_at(sums, "booked"), expected = number_at(sums, "expected");
    double tax_gap = round_money(booked - expected);
    int64_t unposted = static_cast<int64_t>(number_at(sums, "unposted"));
    // A plain reading of the figures for the screens: high alerts are critical; any unposted invoice, alert or
    // tax gap above one unit of money needs watching.
    const char* status = high > 0 ? "critical" : (unposted > 0 || !alerts.empty() || std::abs(tax_gap) > 1) ? "watch" : "ok";
    return {{"period", {{"start_date", since}, {"end_date", day_after_today(0)}, {"days", days}}},
            {"invoices_count", sums["invoices"]},
            {"gross_sales", round_money(number_at(sums, "gross"))},
            {"booked_tax", round_money(booked)},
            {"expected_tax", round_money(expected)},
            {"tax_gap", tax_gap},
            {"discounts", round_money(number_at(sums, "discounts"))},
            {"unposted_invoices", unposted},
            {"alerts", alerts},
            {"high_risk_alerts", high},
            {"status", status}};
}

}  // namespace orvessa::insights
