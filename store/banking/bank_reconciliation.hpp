// Reconciling a ledger account against a bank statement: sessions, statement lines, matching and the posting
// of what is left.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

int64_t start_bank_reconciliation(Database& db, int64_t account_id, const std::string& statement_date,
                                  double opening_balance, double statement_closing_balance,
                                  std::optional<int64_t> created_by, const std::optional<std::string>& notes);
Json get_bank_reconciliation_sessions(Database& db, std::optional<int64_t> account_id, int64_t limit = 50);
Json get_bank_reconciliation_lines(Database& db, int64_t session_id);
int64_t add_bank_reconciliation_line(Database& db, int64_t session_id, const std::string& date,
                                     const std::string& description, double amount);
// Journal lines of the account that no cleared statement line has matched yet.
Json get_bank_reconciliation_candidate_entries(Database& db, int64_t account_id,
                                               const std::optional<std::string>& start_date,
                                               const std::optional<std::string>& end_date, int64_t limit = 200);
bool match_bank_reconciliation_line(Database& db, int64_t line_id, int64_t journal_line_id);
bool unmatch_bank_reconciliation_line(Database& db, int64_t line_id);
Json auto_match_bank_reconciliation_lines(Database& db, int64_t session_id, int max_date_gap_days = 3);
Json recalculate_bank_reconciliation_session(Database& db, int64_t session_id);
// Spends a `bank_reconciliation_post` approval and posts the remaining difference against the suspense account.
Json finalize_bank_reconciliation(Database& db, int64_t session_id, std::optional<int64_t> user_id,
                                  const std::optional<std::string>& approval_token);

}  // namespace orvessa
