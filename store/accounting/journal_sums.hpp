// Debit and credit sums of journal lines per account, over the whole journal or a span of entry dates.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace orvessa {

class Connection;

// Sums kept in whole millionths while lines are added, so a year of lines adds up without binary drift.
struct AccountSums {
    int64_t debit_millionths = 0;
    int64_t credit_millionths = 0;

    void add(double debit, double credit);
    double debit() const;  // rounded to 4 decimals, the precision of the amounts
    double credit() const;
    AccountSums operator-(const AccountSums& other) const {
        return {debit_millionths - other.debit_millionths, credit_millionths - other.credit_millionths};
    }
};

using SumsByAccount = std::unordered_map<int64_t, AccountSums>;

AccountSums sums_of(const SumsByAccount& sums, int64_t account_id);

// A bound of a span of entry dates as its calendar day; null or empty leaves that side open.
std::optional<std::string> calendar_day(const std::optional<std::string>& date);  // zero for an account with no lines

// Every line, from the totals the ledger watch keeps per account.
SumsByAccount sums_of_all_lines(Connection& connection);
// Lines of entries whose calendar date lies from `start` (when given) up to `end` (when given).
SumsByAccount sums_between(Connection& connection, const std::optional<std::string>& start,
                           const std::optional<std::string>& end);
// Lines of entries whose calendar date lies after `end`.
SumsByAccount sums_after(Connection& connection, const std::string& end);
// Lines of the fiscal years' closing entries dated in the span.
SumsByAccount sums_of_year_closings(Connection& connection, const std::optional<std::string>& start,
                                    const std::optional<std::string>& end);

}  // namespace orvessa
