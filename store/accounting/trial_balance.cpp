// Trial balance: all movements by account (the covering index), less the lines outside the period.
#include "store/accounting/trial_balance.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "store/accounting/ledger_watch.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
namespace {

struct Sums {
    double debit = 0;
    double credit = 0;
};
using SumsByAccount = std::map<int64_t, Sums>;

void collect(Statement& statement, SumsByAccount& into) {
    while (statement.step()) {
        Sums& sums = into[statement.get_int(0)];
        sums.debit += statement.get_double(1);
        sums.credit += statement.get_double(2);
    }
}

// Lines of entries whose calendar date lies before `start` (`entry_date < start` is the same test, on the index).
// CROSS JOIN keeps the entries' date index as the outer loop: the planner would otherwise scan every line.
SumsByAccount sums_before(Connection& connection, const std::string& start) {
    SumsByAccount sums;
    Statement statement = connection.cached(
        "SELECT l.account_id, TOTAL(l.debit), TOTAL(l.credit) FROM journal_entries e "
        "CROSS JOIN journal_entry_lines l ON l.entry_id = e.id WHERE e.entry_date < ?1 GROUP BY l.account_id");
    statement.bind_text(1, start);
    collect(statement, sums);
    return sums;
}

// Lines of entries whose calendar date lies after `end`; the first test only lets the date index narrow the scan.
SumsByAccount sums_after(Connection& connection, const std::string& end) {
    SumsByAccount sums;
    Statement statement = connection.cached(
        "SELECT l.account_id, TOTAL(l.debit), TOTAL(l.credit) FROM journal_entries e "
        "CROSS JOIN journal_entry_lines l ON l.entry_id = e.id "
        "WHERE e.entry_date > ?1 AND substr(e.entry_date, 1, 10) > ?1 GROUP BY l.account_id");
    statement.bind_text(1, end);
    collect(statement, sums);
    return sums;
}

SumsByAccount sums_all(Connection& connection) {
    SumsByAccount sums;
    Statement statement = connection.cached(
        "SELECT account_id, TOTAL(debit), TOTAL(credit) FROM journal_entry_lines GROUP BY account_id");
    collect(statement, sums);
    return sums;
}

std::optional<std::string> bound(const std::optional<std::string>& date) {
    if (!date || date->empty()) return std::nullopt;
    return date->substr(0, 10);
}

Sums lookup(const SumsByAccount& sums, int64_t account_id) {
    auto found = sums.find(account_id);
    return found == sums.end() ? Sums{} : found->second;
}

}  // namespace

Json trial_balance_rows(Database& db, const std::optional<std::string>& start_date,
                        const std::optional<std::string>& end_date) {
    Connection& connection = db.get_connection();
    auto start = bound(start_date);
    auto end = bound(end_date);
    SumsByAccount all = sums_all(connection);
    SumsByAccount before = start ? sums_before(connection, *start) : SumsByAccount{};
    SumsByAccount after = end ? sums_after(connection, *end) : SumsByAccount{};

    Json rows = Json::array();
    Statement accounts = connection.cached(
        "SELECT id, code, name, account_type, COALESCE(opening_balance, 0) FROM accounts ORDER BY code");
    while (accounts.step()) {
        int64_t id = accounts.get_int(0);
        double opening = accounts.get_double(4);
        Sums total = lookup(all, id);
        Sums pre = lookup(before, id);
        Sums post = lookup(after, id);
        // Sums of 4-decimal amounts are kept at 4 decimals, so the subtraction leaves no binary dust.
        double pre_debit = round_cost(pre.debit);
        double pre_credit = round_cost(pre.credit);
        double total_debit = round_cost(total.debit - pre.debit - post.debit);
        double total_credit = round_cost(total.credit - pre.credit - post.credit);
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
    SumsByAccount after = sums_after(connection, end_date.substr(0, 10));
    std::vector<AccountNet> nets;
    Statement accounts = connection.cached(
        "SELECT a.id, a.code, a.name, a.account_type, COALESCE(a.opening_balance, 0), COALESCE(t.debit, 0), "
        "COALESCE(t.credit, 0) FROM accounts a LEFT JOIN journal_account_totals t ON t.account_id = a.id "
        "ORDER BY a.code");
    while (accounts.step()) {
        int64_t id = accounts.get_int(0);
        Sums post = lookup(after, id);
        double debit = round_cost(accounts.get_double(5) - post.debit);
        double credit = round_cost(accounts.get_double(6) - post.credit);
        nets.push_back({id, accounts.get_text(1), accounts.get_text(2), accounts.get_text(3),
                        accounts.get_double(4) + debit - credit});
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
