// How ready the shop's outside connections are (web store, LAN, customer display, public API), and the
// manager's refusal of an analytics decision.
#pragma once
#include <cstdint>
#include <optional>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

void register_integration_health_operations(OperationRegistry& registry);

// `score` (0..100), `checks` and `settings`; secrets are reported only as set or not set.
Json get_integration_health_snapshot(Database& db);
// True when a pending decision became `rejected`.
bool reject_ai_decision(Database& db, int64_t decision_id, std::optional<int64_t> user_id);

}  // namespace orvessa
