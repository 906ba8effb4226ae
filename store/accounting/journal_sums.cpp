// The sums read lines through the entries' date index and add them here: a GROUP BY would sort every line of the
// span, which costs twice the reading itself.
#include "store/accounting/journal_sums.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "store/core/money.hpp"
#include "store/core/json_optional.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
namespace {

constexpr double kMillionths = 1e6;

int64_t to_millionths(double amount) { return std::isfinite(amount) ? std::llround(amount * kMillionths) : 0; }

// Rows of (account id, debit, credit), one per line.
SumsByAccount add_up(Statement& statement) {
    SumsByAccount sums;
    int64_t last_account = -1;
    AccountSums* last = nullptr;
    while (statement.step()) {
        int64_t account_id = statement.get_int(0);
        if (account_id != last_account || !last) {
            last = &sums[account_id];
            last_account = account_id;
        }
        last->add(statement.get_double(1), statement.get_double(2));
    }
    return sums;
}

}  // namespace

void AccountSums::add(double debit, double credit) {
    debit_millionths += to_millionths(debit);
    credit_millionths += to_millionths(credit);
}

double AccountSums::debit() const { return round_cost(static_cast<double>(debit_millionths) / kMillionths); }
double AccountSums::credit() const { return round_cost(static_cast<double>(credit_millionths) / kMillionths); }

AccountSums sums_of(const SumsByAccount& sums, int64_t account_id) {
    auto found = sums.find(account_id);
    return found == sums.end() ? AccountSums{} : found->second;
}

std::optional<std::string> calendar_day(const std::optional<std::string>& date) {
    if (!date || date->empty()) return std::nullopt;
    return date->substr(0, 10);
}

SumsByAccount sums_of_all_lines(Connection& connection) {
    Statement statement = connection.cached("SELECT account_id, debit, credit FROM journal_account_totals");
    return add_up(statement);
}

// `entry_date >= start` is the calendar-date test and lets the date index narrow the scan; CROSS JOIN keeps that
// index as the outer loop (the planner would otherwise read every line), and the lines' entry index covers the
// amounts, so no line row is read.
SumsByAccount sums_between(Connection& connection, const std::optional<std::string>& start,
                           const std::optional<std::string>& end) {
    Statement statement = connection.cached(
        "SELECT l.account_id, l.debit, l.credit FROM journal_entries e "
        "CROSS JOIN journal_entry_lines l ON l.entry_id = e.id "
        "WHERE e.entry_date >= ?1 AND (?2 IS NULL OR substr(e.entry_date, 1, 10) <= ?2)");
    statement.bind_text(1, start.value_or(""));
    statement.bind(2, optional_json(end));
    return add_up(statement);
}

SumsByAccount sums_after(Connection& connection, const std::string& end) {
    Statement statement = connection.cached(
        "SELECT l.account_id, l.debit, l.credit FROM journal_entries e "
        "CROSS JOIN journal_entry_lines l ON l.entry_id = e.id "
        "WHERE e.entry_date > ?1 AND substr(e.entry_date, 1, 10) > ?1");
    statement.bind_text(1, end);
    return add_up(statement);
}

SumsByAccount sums_of_year_closings(Connection& connection, const std::optional<std::string>& start,
                                    const std::optional<std::string>& end) {
    Statement statement = connection.cached(
        "SELECT l.account_id, l.debit, l.credit FROM journal_entries e "
        "CROSS JOIN journal_entry_lines l ON l.entry_id = e.id "
        "WHERE e.reference_type = 'fiscal_year_close' AND (?1 IS NULL OR substr(e.entry_date, 1, 10) >= ?1) "
        "AND (?2 IS NULL OR substr(e.entry_date, 1, 10) <= ?2)");
    statement.bind(1, optional_json(start));
    statement.bind(2, optional_json(end));
    return add_up(statement);
}

}  // namespace orvessa
