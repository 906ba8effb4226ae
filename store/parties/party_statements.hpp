// Account statements of a customer, a supplier or a ledger account: opening, dated rows with a running balance, closing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Statement map: party_type, party, opening_balance, total_debit, total_credit, closing_balance, rows.
// Every figure is in the base currency (each line's amount x its rate). Unknown party: UserError.
Json get_customer_statement_report(Database& db, int64_t customer_id, const std::optional<std::string>& start_date,
                                   const std::optional<std::string>& end_date);
Json get_supplier_statement_report(Database& db, int64_t supplier_id, const std::optional<std::string>& start_date,
                                   const std::optional<std::string>& end_date);
Json get_account_statement_report(Database& db, int64_t account_id, const std::optional<std::string>& start_date,
                                  const std::optional<std::string>& end_date);

}  // namespace orvessa
