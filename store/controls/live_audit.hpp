// The live accounting audit: a health snapshot after every posted document, and the strict-mode guard.
#pragma once
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class WriteTransaction;

bool is_live_audit_enabled(Database& db);  // accounting_live_audit_enabled, default on
bool is_live_audit_strict(Database& db);   // accounting_live_audit_strict, default off

// Runs the audit (or returns the disabled snapshot) and stores it as the live health.
Json run_post_transaction_accounting_audit(Database& db, const std::string& source = "runtime");
// The same audit inside the document's own open transaction, so the sale and its health are saved by one
// commit. A failure of the audit is undone alone and reported on standard error: the document stands. When
// SQLite has already given up the whole transaction, the error goes on, so the document fails too.
void run_live_audit_within(Database& db, const std::string& source, const std::string& warn_label);
// Refreshes the live health inside a money document's transaction, commits the document, then drops the
// caches that it made stale.
void commit_money_document(Database& db, WriteTransaction& transaction, const std::string& audit_source,
                           const std::string& warn_label);
// The last stored snapshot; never fails.
Json get_accounting_live_health(Database& db);
// In strict mode, refuses `operation_name` while the last audit was critical.
void enforce_accounting_guard(Database& db, const std::string& operation_name = "operation");

}  // namespace orvessa
