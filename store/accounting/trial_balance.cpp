// Trial balance: the kept totals by account, split by the lines of the period and after it.
#include "store/accounting/trial_balance.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/accounting/journal_sums.hpp"
#include "store/controls/ledger_watch.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
// The period's movements are read from its own entries, the lines after it are subtracted from the kept totals and
// what remains is the opening: the usual period, which ends today, costs one pass over its own lines.
Json trial_balance_rows(Database& db, const std::optional<std::string>& start_date,
                        const std::optional<std::string>& end_date) {
    Connection& connection = db.get_connection();
    auto start = calendar_day(start_date);
    auto end = calendar_day(end_date);
    SumsByAccount all = sums_of_all_lines(connection);
    SumsByAccount after = end ? sums_after(connection, *end) : SumsByAccount{};
    SumsByAccount period = start ? sums_between(connection, start, end) : SumsByAccount{};

    Json rows = Json::array();
    Statement accounts = connection.cached(
        "SELECT id, code, name, account_type, COALESCE(opening_balance, 0) FROM accounts ORDER BY code");
    while (accounts.step()) {
        int64_t id = accounts.get_int(0);
        double opening = accounts.get_double(4);
        AccountSums up_to_end = sums_of(all, id) - sums_of(after, id);
        AccountSums moved = start ? sums_of(period, id) : up_to_end;
        AccountSums before = start ? up_to_end - moved : AccountSums{};
        double total_debit = moved.debit();
        double total_credit = moved.credit();
        double pre_debit = before.debit();
        double pre_credit = before.credit();
        double opening_net = opening + pre_debit - pre_credit;
        double closing_net = opening_net + total_debit - total_credit;
        rows.push_back({{"id", id},
                        {"code", accounts.get_text(1)},
                        {"name", accounts.get_text(2)},
                        {"account_type", accounts.get_text(3)},
                        {"opening_balance", opening},
                        {"total_debit", total_debit},
                        {"total_credit", total_credit},
                        {"pre_debit", pre_debit},
                        {"pre_credit", pre_credit},
                        {"opening_net", opening_net},
                        {"opening_debit", std::max(opening_net, 0.0)},
                        {"opening_credit", std::max(-opening_net, 0.0)},
                        {"closing_net", closing_net},
                        {"closing_debit", std::max(closing_net, 0.0)},
                        {"closing_credit", std::max(-closing_net, 0.0)}});
    }
    return rows;
}

Json get_trial_balance(Database& db, const std::optional<std::string>& start_date,
                       const std::optional<std::string>& end_date) {
    Json key = Json::array({"get_trial_balance", start_date ? Json(*start_date) : Json(nullptr),
                            end_date ? Json(*end_date) : Json(nullptr)});
    if (auto cached = db.memo().get(key)) return *cached;
    Json rows = trial_balance_rows(db, start_date, end_date);
    db.memo().set(key, rows, memo_lifetime("get_trial_balance"));
    return rows;
}

std::vector<AccountNet> account_nets_from_trial_balance(const Json& rows) {
    std::vector<AccountNet> nets;
    for (const Json& row : rows)
        nets.push_back({row["id"].get<int64_t>(), row["code"].get<std::string>(), row["name"].get<std::string>(),
                        row["account_type"].get<std::string>(), row["closing_net"].get<double>()});
    return nets;
}

std::vector<AccountNet> account_nets_from_totals(Database& db, const std::string& end_date) {
    Connection& connection = db.get_connection();
    SumsByAccount all = sums_of_all_lines(connection);
    SumsByAccount after = sums_after(connection, end_date.substr(0, 10));
    std::vector<AccountNet> nets;
    Statement accounts = connection.cached(
        "SELECT id, code, name, account_type, COALESCE(opening_balance, 0) FROM accounts ORDER BY code");
    while (accounts.step()) {
        int64_t id = accounts.get_int(0);
        AccountSums up_to_end = sums_of(all, id) - sums_of(after, id);
        nets.push_back({id, accounts.get_text(1), accounts.get_text(2), accounts.get_text(3),
                        accounts.get_double(4) + up_to_end.debit() - up_to_end.credit()});
    }
    return nets;
}

namespace {

Json report_from_counts(const std::map<std::string, long long>& counts) {
    Json report = Json::object();
    for (const char* key : {"unbalanced_entries", "posted_invoices_without_journal", "returns_without_journal",
                            "purchases_without_journal", "invoice_math_mismatch", "negative_journal_amount_lines"})
        report[key] = counts.at(key);
    return report;
}

}  // namespace

Json get_accounting_integrity_report(Database& db) {
    return report_from_counts(integrity_counts(db.get_connection(), false));
}

Json live_integrity_report(Connection& connection) { return report_from_counts(integrity_counts(connection, true)); }

}  // namespace orvessa
