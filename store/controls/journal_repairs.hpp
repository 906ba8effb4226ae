// Repairs of the ledger: entries missing for old documents, and negative journal amounts.
#pragma once
#include <cstdint>
#include <optional>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// {invoices_fixed, returns_fixed, errors}; a failing document is reported and the run goes on.
Json backfill_missing_journal_entries(Database& db, std::optional<int64_t> user_id);
// {purchases_fixed, errors}
Json backfill_missing_purchase_journal_entries(Database& db, std::optional<int64_t> user_id);
// {fixed_negative_lines}; every line keeps its net effect, running balances are rebuilt when any changed.
Json normalize_negative_journal_lines(Database& db);

}  // namespace orvessa
