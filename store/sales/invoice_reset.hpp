// Wiping every invoice (with a manager's approval), archiving them first.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace orvessa {

class Database;

// All or nothing: archives (when asked), detaches the rows that refer to invoices, deletes invoices and
// lines, and keeps the id counters so that no later invoice reuses an archived or referenced id.
bool reset_invoices(Database& db, bool archive, const std::optional<std::string>& approval_token,
                    std::optional<int64_t> user_id);
int64_t get_archived_invoices_count(Database& db);

}  // namespace orvessa
