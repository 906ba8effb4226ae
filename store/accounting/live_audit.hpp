// The live accounting audit: a health snapshot after every posted document, and the strict-mode guard.
#pragma once
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

bool is_live_audit_enabled(Database& db);  // accounting_live_audit_enabled, default on
bool is_live_audit_strict(Database& db);   // accounting_live_audit_strict, default off

// Runs the audit (or returns the disabled snapshot) and stores it as the live health.
Json run_post_transaction_accounting_audit(Database& db, const std::string& source = "runtime");
// The last stored snapshot; never fails.
Json get_accounting_live_health(Database& db);
// In strict mode, refuses `operation_name` while the last audit was critical.
void enforce_accounting_guard(Database& db, const std::string& operation_name = "operation");

}  // namespace orvessa
