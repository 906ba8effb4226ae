// The audit trail: who changed which record, with its old and new values.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Writes one audit record. Old and new values are maps stored as ASCII-only JSON (null when empty).
// Inside an open transaction the record joins it and is kept or rolled back with it; the caller's
// work is never committed early. Any failure is swallowed: auditing never fails
// the operation that audits.
void log_audit(Database& db, std::optional<int64_t> user_id, const std::string& action, const std::string& table_name,
               std::optional<int64_t> record_id, const Json& old_values, const Json& new_values,
               const std::optional<std::string>& description);

// The newest records first, each with the user's full name as `user_name`; an empty list on error.
Json get_audit_logs(Database& db, int64_t limit = 100);

// The audit screen's filters: each one empty means any. Dates are the shop's local days, both included.
struct AuditFilter {
    std::optional<int64_t> user_id;
    std::string table_name;
    std::string action;
    std::string date_from;
    std::string date_to;
    int64_t limit = 200;
    int64_t offset = 0;
};
Json search_audit_logs(Database& db, const AuditFilter& filter);
// The table names and actions present in the log, for the screen's choices.
Json get_audit_log_facets(Database& db);

// The stored form of old/new values: null for an empty value, else JSON with non-ASCII escaped.
std::optional<std::string> audit_values_text(const Json& values);

}  // namespace orvessa
