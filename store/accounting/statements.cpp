// Ledger, tax summary, income statement and balance sheet; the last two read the (memoised) trial balance.
#include "store/accounting/statements.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/journal_sums.hpp"
#include "store/accounting/trial_balance.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/json_optional.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
namespace {

double amount(const Json& row, const char* key) { return row[key].is_number() ? row[key].get<double>() : 0.0; }

// Entries whose calendar date lies in the bounds; `entry_date >= start` alone already keeps the date index.
constexpr const char* kEntryInPeriod =
    "(?2 IS NULL OR e.entry_date >= ?2) AND (?3 IS NULL OR substr(e.entry_date, 1, 10) <= ?3)";

}  // namespace

Json get_period_tax_summary(Database& db, const OptionalDate& start_date, const OptionalDate& end_date) {
    Connection& connection = db.get_connection();
    Json bounds = Json::array({nullptr, optional_json(calendar_day(start_date)), optional_json(calendar_day(end_date))});
    double sales_tax =
        connection
            .scalar("SELECT TOTAL(tax_amount) FROM invoices WHERE status = 'completed' AND is_posted = 1 "
                    "AND (?2 IS NULL OR DATE(created_at, 'localtime') >= ?2) "
                    "AND (?3 IS NULL OR DATE(created_at, 'localtime') <= ?3)",
                    bounds)
            .value_or(Json(0.0))
            .get<double>();
    double tax_debit = 0;
    double tax_credit = 0;
    if (auto tax_account = get_mapping_account_id(db, "pos_tax")) {
        bounds[0] = *tax_account;
        Json sums = connection.query(
            std::string("SELECT TOTAL(l.debit) AS debit, TOTAL(l.credit) AS credit FROM journal_entry_lines l "
                        "JOIN journal_entries e ON e.id = l.entry_id WHERE l.account_id = ?1 AND ") +
                kEntryInPeriod,
            bounds)[0];
        tax_debit = round_cost(sums["debit"].get<double>());
        tax_credit = round_cost(sums["credit"].get<double>());
    }
    return {{"sales_tax", round_cost(sales_tax)},
            {"tax_debit", tax_debit},
            {"tax_credit", tax_credit},
            {"net_tax", round_cost(tax_credit - tax_debit)}};
}

Json period_movements(Database& db, const OptionalDate& start_date, const OptionalDate& end_date) {
    Connection& connection = db.get_connection();
    OptionalDate start = calendar_day(start_date);
    OptionalDate end = calendar_day(end_date);
    SumsByAccount moved = sums_between(connection, start, end);
    // A year's closing entry moves the year's profit to equity; counted here, every closed year would show a
    // profit of zero.
    SumsByAccount closings = sums_of_year_closings(connection, start, end);
    Json rows = Json::array();
    Statement accounts = connection.cached("SELECT id, code, account_type FROM accounts ORDER BY code");
    while (accounts.step()) {
        int64_t id = accounts.get_int(0);
        AccountSums sums = sums_of(moved, id) - sums_of(closings, id);
        rows.push_back({{"id", id},
                        {"code", accounts.get_text(1)},
                        {"account_type", accounts.get_text(2)},
                        {"total_debit", sums.debit()},
                        {"total_credit", sums.credit()}});
    }
    return rows;
}

Json income_statement_from_movements(Database& db, const Json& movements) {
    auto cogs_account = get_mapping_account_id(db, "pos_cogs");
    auto counts_as_cogs = [&](const Json& row) {
        if (cogs_account) return row["id"].get<int64_t>() == *cogs_account;
        return row["account_type"] == "expense" && row["code"].get<std::string>().starts_with("511");
    };
    double revenue = 0, cost_of_goods_sold = 0, operating_expenses = 0;
    for (const Json& row : movements) {
        double movement = amount(row, "total_debit") - amount(row, "total_credit");
        if (counts_as_cogs(row))
            cost_of_goods_sold += movement;
        else if (row["account_type"] == "revenue")
            revenue -= movement;
        else if (row["account_type"] == "expense")
            operating_expenses += movement;
    }
    double gross_profit = revenue - cost_of_goods_sold;
    return {{"revenue", round_cost(revenue)},
            {"cost_of_goods_sold", round_cost(cost_of_goods_sold)},
            {"gross_profit", round_cost(gross_profit)},
            {"operating_expenses", round_cost(operating_expenses)},
            {"net_profit", round_cost(gross_profit - operating_expenses)}};
}

Json get_income_statement(Database& db, const OptionalDate& start_date, const OptionalDate& end_date) {
    return income_statement_from_movements(db, period_movements(db, start_date, end_date));
}

Json balance_sheet_from_trial_balance(const Json& trial_balance) {
    Json assets = Json::array(), liabilities = Json::array(), equity = Json::array();
    double total_assets = 0, total_liabilities = 0, total_equity = 0, retained_earnings = 0;
    for (const Json& row : trial_balance) {
        const std::string& type = row["account_type"].get_ref<const std::string&>();
        double net = amount(row, "closing_net");
        // Credit-side balances are shown positive.
        double shown = type == "asset" ? net : -net;
        Json line = {{"id", row["id"]}, {"code", row["code"]}, {"name", row["name"]}, {"balance", round_cost(shown)}};
        bool listed = std::fabs(shown) > 0.01;
        if (type == "asset") {
            total_assets += shown;
            if (listed) assets.push_back(line);
        } else if (type == "liability") {
            total_liabilities += shown;
            if (listed) liabilities.push_back(line);
        } else if (type == "equity") {
            total_equity += shown;
            if (listed) equity.push_back(line);
        } else if (type == "revenue" || type == "expense") {
            retained_earnings += shown;
        }
    }
    double total_liabilities_and_equity = total_liabilities + total_equity + retained_earnings;
    return {{"assets", assets},
            {"liabilities", liabilities},
            {"equity", equity},
            {"total_assets", round_cost(total_assets)},
            {"total_liabilities", round_cost(total_liabilities)},
            {"total_equity", round_cost(total_equity)},
            {"retained_earnings", round_cost(retained_earnings)},
            {"total_liabilities_and_equity", round_cost(total_liabilities_and_equity)},
            {"difference", round_cost(total_assets - total_liabilities_and_equity)}};
}

Json get_balance_sheet(Database& db, const OptionalDate& end_date) {
    return balance_sheet_from_trial_balance(get_trial_balance(db, std::nullopt, calendar_day(end_date)));
}

}  // namespace orvessa
