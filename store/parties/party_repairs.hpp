// Repairs of the party ledgers: balances rebuilt from the ledger lines, negative lines and overpaid documents fixed.
#pragma once

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// After an import: balances recomputed from the ledgers (sum of +-|amount| x rate, rounded at the end) where they
// differ by more than 0.01. Runs in the caller's transaction; the caller commits.
Json reconcile_party_balances_from_transactions(Database& db);
Json normalize_partner_transactions_and_rebuild_balances(Database& db);
Json normalize_overpaid_documents(Database& db);
Json annotate_legacy_manual_partner_transactions(Database& db);

}  // namespace orvessa
