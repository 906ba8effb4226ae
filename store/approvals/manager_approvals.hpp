// Manager approval tokens: a manager's one-time consent that guards a dangerous operation.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

std::string request_manager_approval(Database& db, const std::string& action_code, const Json& payload,
                                     std::optional<int64_t> requested_by, int ttl_minutes = 30);
// Newest first; listed pending rows past their expiry become expired.
Json get_manager_approvals(Database& db, const std::optional<std::string>& status,
                           const std::optional<std::string>& action_code, int64_t limit = 100);
bool is_manager_approval_required(Database& db, const std::string& action_code);
// The approver must be an admin or hold manager_approve_risky_actions, and must not be the requester.
bool approve_manager_request(Database& db, const std::string& approval_token, std::optional<int64_t> approved_by,
                             bool approve = true, const std::optional<std::string>& reason = std::nullopt);
// (true, row) or (false, message); with consume the token is spent.
std::pair<bool, Json> validate_manager_approval(Database& db, const std::string& approval_token,
                                                const std::optional<std::string>& action_code, bool consume = false);
// Passes, or raises UserError before the guarded operation changes anything.
bool enforce_manager_approval(Database& db, const std::string& action_code,
                              const std::optional<std::string>& approval_token, bool consume = true);

}  // namespace orvessa
