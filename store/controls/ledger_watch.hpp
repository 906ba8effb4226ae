// The ledger watch: per-account journal totals and integrity findings kept current by triggers,
// so that the live audit after each posting costs the same on a small and on a huge ledger.
#pragma once
#include <map>
#include <string>

namespace orvessa {

class Database;
class Connection;

// Creates the watch tables, the triggers and the partial index of negative lines; when the triggers
// were missing (first start, or tables replaced by a restore) the watch is rebuilt from the ledger.
void install_ledger_watch(Database& db);
// Recomputes the per-account totals, the control totals and every finding from the ledger and the documents.
void resync_ledger_watch(Connection& connection);

// The integrity report's counts. `incremental` re-checks only what changed since the last call
// (it writes, so it runs inside a write transaction); otherwise every count is computed afresh.
std::map<std::string, long long> integrity_counts(Connection& connection, bool incremental);

}  // namespace orvessa
