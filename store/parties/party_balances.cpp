// Balance reports and the receivable / payable totals.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/parties/party_reports.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

using namespace commerce;

namespace {

// Totals over the active parties of one table, every figure rounded to cents.
Json balance_totals(Connection& connection, const std::string& table) {
    Json totals = *connection.query_one(
        "SELECT COUNT(*) AS parties, COALESCE(SUM(balance), 0) AS total_balance, "
        "COALESCE(SUM(CASE WHEN balance > 0 THEN balance ELSE 0 END), 0) AS total_due, "
        "COALESCE(SUM(CASE WHEN balance < 0 THEN -balance ELSE 0 END), 0) AS total_credit, "
        "COALESCE(SUM(CASE WHEN ABS(COALESCE(balance, 0)) > 0.01 THEN 1 ELSE 0 END), 0) AS with_any_balance, "
        "COALESCE(SUM(CASE WHEN balance > 0.01 THEN 1 ELSE 0 END), 0) AS with_due, "
        "COALESCE(SUM(CASE WHEN balance < -0.01 THEN 1 ELSE 0 END), 0) AS with_credit FROM " +
            table + " WHERE is_active = 1",
        Json::array());
    for (const char* money : {"total_balance", "total_due", "total_credit"})
        totals[money] = round_money(row_number(totals, money), 2);
    return totals;
}

double memoised_positive_total(Database& db, const char* operation, const std::string& table) {
    Json key = Json::array({operation});
    if (auto cached = db.memo().get(key)) return cached->get<double>();
    double total = round_money(
        json_number(db.get_connection()
                        .scalar("SELECT COALESCE(SUM(balance), 0) FROM " + table + " WHERE is_active = 1 AND balance > 0",
                                Json::array())
                        .value_or(Json(0))),
        2);
    db.memo().set(key, total, memo_lifetime(operation));
    return total;
}

}  // namespace

Json get_customers_balance_report(Database& db, int64_t limit) {
    Connection& connection = db.get_connection();
    Json totals = balance_totals(connection, "customers");
    Json rows = connection.query(
        "SELECT id, name, phone, balance, loyalty_points FROM customers WHERE is_active = 1 "
        "AND ABS(COALESCE(balance, 0)) > 0.01 ORDER BY ABS(balance) DESC, id DESC LIMIT ?",
        Json::array({limit}));
    return {{"total_customers", totals["parties"]},   {"total_balance", totals["total_balance"]},
            {"total_due", totals["total_due"]},       {"total_credit", totals["total_credit"]},
            {"with_balance_count", totals["with_any_balance"]}, {"rows", rows}};
}

Json get_suppliers_balance_report(Database& db, int64_t limit) {
    Connection& connection = db.get_connection();
    Json totals = balance_totals(connection, "suppliers");
    Json rows = connection.query(
        "SELECT id, name, phone, balance FROM suppliers WHERE is_active = 1 AND balance > 0.01 "
        "ORDER BY balance DESC, id DESC LIMIT ?",
        Json::array({limit}));
    return {{"total_suppliers", totals["parties"]},  {"total_balance", totals["total_balance"]},
            {"total_due", totals["total_due"]},      {"total_credit", totals["total_credit"]},
            {"with_balance_count", totals["with_due"]}, {"with_credit_count", totals["with_credit"]},
            {"rows", rows}};
}

double get_total_receivables(Database& db) { return memoised_positive_total(db, "get_total_receivables", "customers"); }
double get_total_payables(Database& db) { return memoised_positive_total(db, "get_total_payables", "suppliers"); }

}  // namespace orvessa
