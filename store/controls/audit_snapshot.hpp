// The strict accounting audit snapshot, in its full and its incremental (live) computation.
#pragma once
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Full recomputation from the ledger and the documents (on-demand audits, period close).
Json run_strict_accounting_audit_snapshot(Database& db, int limit_accounts = 20);
// The same snapshot from the trigger-kept totals and findings; writes, so it runs in its own write guard.
Json live_accounting_audit_snapshot(Database& db, int limit_accounts = 10);

// Every account's running balance becomes its opening balance + Σ debit − Σ credit; the watch totals are
// recomputed with it. Commits.
void rebuild_accounts_current_balance(Database& db);

}  // namespace orvessa
