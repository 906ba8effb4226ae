// The statements an accountant reads, computed from journal lines and opening balances: one account's
// ledger, the period's tax summary, the income statement and the balance sheet.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

using OptionalDate = std::optional<std::string>;

// Rows of one account ordered by entry date then entry id; a bound compares the entry's calendar date.
Json get_general_ledger(Database& db, int64_t account_id, const OptionalDate& start_date, const OptionalDate& end_date);
Json get_period_tax_summary(Database& db, const OptionalDate& start_date, const OptionalDate& end_date);

// Each account's movements in the period (`id`, `code`, `account_type`, `total_debit`, `total_credit`, the
// trial balance's names), leaving out the closing entries of fiscal years.
Json period_movements(Database& db, const OptionalDate& start_date, const OptionalDate& end_date);
// The income statement from period movements.
Json income_statement_from_movements(Database& db, const Json& movements);
Json get_income_statement(Database& db, const OptionalDate& start_date, const OptionalDate& end_date);

// Every account's cumulative balance at `end_date`, grouped by side, with the cumulative profit.
Json balance_sheet_from_trial_balance(const Json& trial_balance);
Json get_balance_sheet(Database& db, const OptionalDate& end_date);

void register_statement_operations(OperationRegistry& registry);

}  // namespace orvessa
