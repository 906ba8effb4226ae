// Control reconciliation: the receivables and inventory control accounts against the operational totals.
#pragma once
#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Journal nets over all lines (memoised 20 seconds; postings and stock changes clear it).
Json get_control_accounts_reconciliation(Database& db);
// The same figures with the journal nets read from the trigger-kept account totals.
Json live_control_reconciliation(Database& db);

}  // namespace orvessa
