// Trial balance and integrity report, computed from journal lines and opening balances.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {

class Connection;
class Database;

// Memoised for 20 seconds per pair of bounds; postings clear the memo.
Json get_trial_balance(Database& db, const std::optional<std::string>& start_date,
                       const std::optional<std::string>& end_date);
// The same rows computed afresh, without the memo.
Json trial_balance_rows(Database& db, const std::optional<std::string>& start_date,
                        const std::optional<std::string>& end_date);

// An account's debit-positive balance at a date, as the audit snapshot classifies it.
struct AccountNet {
    int64_t id = 0;
    std::string code;
    std::string name;
    std::string type;
    double net = 0;
};
std::vector<AccountNet> account_nets_from_trial_balance(const Json& rows);
// Every account's closing net at `end_date` from the trigger-kept totals: cost independent of the ledger's size.
std::vector<AccountNet> account_nets_from_totals(Database& db, const std::string& end_date);

Json get_accounting_integrity_report(Database& db);  // full recomputation
// The report from the incremental findings; writes, so call it inside a write transaction.
Json live_integrity_report(Connection& connection);

}  // namespace orvessa
