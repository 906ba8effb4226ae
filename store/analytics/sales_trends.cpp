// The sales summary and the analyses over time: by customer type, month, year and hour of the day.
#include <nlohmann/json.hpp>

#include "store/analytics/analytics.hpp"
#include "store/analytics/sales_filters.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::analytics {

std::string days_before_today(int days) {
    return format_local(clock().now() - std::chrono::hours(24) * days, "%Y-%m-%d");
}

namespace {

Json bounds(const OptionalDay& start, const OptionalDay& end, std::optional<int64_t> branch_id) {
    return Json::array({day_or_null(start), day_or_null(end), branch_id ? Json(*branch_id) : Json(nullptr)});
}

std::string branch_is(const std::string& alias) { return "(?3 IS NULL OR " + alias + ".branch_id = ?3)"; }

double number(const Json& row, const char* key) { return row[key].is_number() ? row[key].get<double>() : 0.0; }

}  // namespace

Json get_sales_summary(Database& db, const OptionalDay& start, const OptionalDay& end, std::optional<int64_t> branch_id) {
    Connection& connection = db.get_connection();
    std::string total = base("i.total");
    Json sales = connection.query(
        "SELECT COUNT(*) AS total_invoices, TOTAL(" + total + ") AS gross_sales, TOTAL(" + base("i.paid_amount") +
            ") AS total_received, TOTAL(" + base("i.tax_amount") + ") AS total_tax, TOTAL(" + base("i.discount_value") +
            ") AS total_discount, TOTAL(CASE WHEN i.payment_method = 'cash' THEN " + total +
            " END) AS cash_sales, TOTAL(CASE WHEN i.payment_method = 'credit' THEN " + total +
            " END) AS credit_sales, TOTAL(CASE WHEN i.order_type = 'delivery' THEN " + total +
            " END) AS delivery_sales FROM invoices i WHERE " + kPostedSale + " AND " + local_day_between("i", 1, 2) +
            " AND " + branch_is("i"),
        bounds(start, end, branch_id))[0];
    double returns = connection
                         .scalar("SELECT TOTAL(" + base("r.total", "r") + ") FROM returns r WHERE " +
                                     local_day_between("r", 1, 2) + " AND " + branch_is("r"),
                                 bounds(start, end, branch_id))
                         .value_or(Json(0.0))
                         .get<double>();
    Json summary = Json::object();
    summary["total_invoices"] = sales["total_invoices"];
    for (const char* key : {"gross_sales", "total_received", "total_tax", "total_discount", "cash_sales", "credit_sales",
                            "delivery_sales"})
        summary[key] = round_money(number(sales, key));
    summary["total_returns"] = round_money(returns);
    summary["total_sales"] = round_money(number(sales, "gross_sales") - returns);
    return summary;
}

Json get_detailed_report(Database& db, const OptionalDay& start, const OptionalDay& end, std::optional<int64_t> branch_id) {
    Json by_type = db.get_connection().query(
        std::string("SELECT c.customer_type AS customer_type, COUNT(*) AS count, TOTAL(i.total) AS total FROM invoices i "
                    "LEFT JOIN customers c ON c.id = i.customer_id WHERE ") +
            kPostedSale + " AND " + local_day_between("i", 1, 2) + " AND " + branch_is("i") +
            " GROUP BY c.customer_type ORDER BY total DESC",
        bounds(start, end, branch_id));
    return {{"by_customer_type", by_type}};
}

Json get_monthly_sales(Database& db, int year) {
    Connection& connection = db.get_connection();
    // Month and year of the stored value as it stands.
    auto per_month = [&](const std::string& from, const std::string& where) {
        std::vector<double> months(12, 0.0);
        Json rows = connection.query("SELECT CAST(strftime('%m', i.created_at) AS INTEGER) AS month, TOTAL(i.total) AS total "
                                     "FROM " + from + " i WHERE " + where + " AND strftime('%Y', i.created_at) = ?1 "
                                     "GROUP BY month",
                                     Json::array({std::to_string(year)}));
        for (const Json& row : rows) {
            int month = row["month"].is_number() ? row["month"].get<int>() : 0;
            if (month >= 1 && month <= 12) months[month - 1] = row["total"].get<double>();
        }
        return months;
    };
    std::vector<double> sales = per_month("invoices", kPostedSale);
    std::vector<double> returns = per_month("returns", "1");
    Json rows = Json::array();
    for (int month = 1; month <= 12; ++month) {
        double sold = round_money(sales[month - 1]);
        double returned = round_money(returns[month - 1]);
        rows.push_back({{"month", month}, {"sales", sold}, {"returns", returned}, {"net", round_money(sold - returned)}});
    }
    return rows;
}

Json get_yearly_sales_comparison(Database& db) {
    return db.get_connection().query(
        std::string("SELECT strftime('%Y', i.created_at, 'localtime') AS year, COUNT(*) AS invoice_count, "
                    "ROUND(TOTAL(i.total), 2) AS total_sales FROM invoices i WHERE ") +
            kCompletedSale + " GROUP BY year ORDER BY year DESC LIMIT 5",
        Json::array());
}

Json get_monthly_growth_data(Database& db, int year) {
    return db.get_connection().query(
        std::string("SELECT strftime('%m', i.created_at, 'localtime') AS month, ROUND(TOTAL(i.total), 2) AS total_sales, "
                    "COUNT(*) AS invoice_count FROM invoices i WHERE ") +
            kCompletedSale + " AND strftime('%Y', i.created_at, 'localtime') = ?1 GROUP BY month ORDER BY month",
        Json::array({std::to_string(year)}));
}

Json get_hourly_sales_analysis(Database& db, int days) {
    return db.get_connection().query(
        std::string("SELECT strftime('%H', i.created_at, 'localtime') AS hour, COUNT(*) AS count, "
                    "ROUND(TOTAL(i.total), 2) AS total_sales FROM invoices i WHERE ") +
            kCompletedSale + " AND DATE(i.created_at, 'localtime') >= ?1 GROUP BY hour ORDER BY hour",
        Json::array({days_before_today(days)}));
}

}  // namespace orvessa::analytics
