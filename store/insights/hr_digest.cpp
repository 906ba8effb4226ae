// The month's HR digest: attendance, lateness and overtime, the payroll paid and pending, and what needs care.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/insights/insight_support.hpp"
#include "store/insights/insights.hpp"

namespace orvessa::insights {

// Month and year fall back separately, so a month given alone is read in the current year.
Json get_hr_operational_digest(Database& db, std::optional<int> month, std::optional<int> year) {
    const std::string now = today();
    int y = year.value_or(std::stoi(now.substr(0, 4)));
    int m = month.value_or(std::stoi(now.substr(5, 2)));
    Connection& connection = db.get_connection();
    // Attendance is matched by the first seven characters of its text date, so month 3 of 2025
    // must be padded to "2025-03". Payroll below stores month and year apart and takes the plain
    // numbers.
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%04d-%02d", y, m);

    // An aggregate without GROUP BY yields one row even over an empty table, which is why [0] can
    // be read here and in the two queries below.
    double employees = number_at(
        connection.query("SELECT COUNT(*) AS n FROM hr_employees WHERE is_active = 1", Json::array())[0], "n");
    // A CASE without ELSE gives null, which TOTAL skips, and TOTAL returns 0.0 instead of null
    // when nothing matches. A month without records therefore reads as zeros.
    Json attendance = connection.query(
        "SELECT TOTAL(CASE WHEN status = 'present' THEN 1 END) AS present, TOTAL(CASE WHEN status = 'absent' THEN 1 "
        "END) AS absent, TOTAL(late_minutes) AS late, TOTAL(overtime_minutes) AS overtime FROM hr_attendance WHERE "
        "SUBSTR(date, 1, 7) = ?",
        Json::array({std::string(prefix)}))[0];
    Json payroll = connection.query(
        "SELECT TOTAL(net_salary) AS total, TOTAL(CASE WHEN status = 'paid' THEN net_salary END) AS paid, "
        "TOTAL(CASE WHEN status = 'pending' THEN net_salary END) AS pending FROM hr_payroll WHERE month = ? AND year = ?",
        Json::array({m, y}))[0];

    double present = number_at(attendance, "present"), absent = number_at(attendance, "absent");
    double late = number_at(attendance, "late");
    // Only present and absent rows count, so 18 present and 2 absent give 90. A row with another
    // status moves neither side of the ratio.
    double rate = present + absent > 0 ? present / (present + absent) * 100.0 : 0.0;
    double pending = number_at(payroll, "pending");

    auto alert = [](const char* severity, const char* title, const std::string& details) {
        return Json{{"severity", severity}, {"title", title}, {"details", details}};
    };
    Json alerts = Json::array();
    // The count is tested again because a month without attendance has rate 0 and would otherwise
    // raise the alert.
    if (present + absent > 0 && rate < 85)
        alerts.push_back(alert("high", "انخفاض نسبة الحضور", "نسبة الحضور " + fixed(rate, 1) + "% هذا الشهر."));
    // The limit is a monthly total of 120 minutes per active employee: with 10 employees the alert
    // needs more than 1200 minutes.
    if (late > 120 * employees)
        alerts.push_back(alert("medium", "ارتفاع التأخير", "مجموع التأخير " + fixed(late, 0) + " دقيقة."));
    if (pending > 0)
        alerts.push_back(alert("medium", "رواتب معلقة", "رواتب بانتظار الصرف بقيمة " + fixed(pending, 2) + "."));

    return {{"month", m},
            {"year", y},
            {"active_employees", static_cast<int64_t>(employees)},
            {"present_days", static_cast<int64_t>(present)},
            {"absent_days", static_cast<int64_t>(absent)},
            {"late_minutes", round_money(late)},
            {"overtime_minutes", round_money(number_at(attendance, "overtime"))},
            {"attendance_rate", round_money(rate)},
            {"payroll_total", round_money(number_at(payroll, "total"))},
            {"payroll_paid", round_money(number_at(payroll, "paid"))},
            {"payroll_pending", round_money(pending)},
            {"alerts", alerts}};
}

}  // namespace orvessa::insights
