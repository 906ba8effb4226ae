// Ledger invariants any test that posts can check at its end: balanced entries, running balances that
// equal opening + debits - credits, a trial balance that nets to zero, and watch totals that match the lines.
#pragma once

namespace orvessa {
class Database;
}

namespace orvessa::testing {

void expect_ledger_invariants(Database& db);

}  // namespace orvessa::testing
