// The actions themselves, each run after the planner's checks passed. A handler returns {ok, message[, data]}
// (and `action_id` when it wrote a history entry) or throws with the user-facing text.
#pragma once
#include <optional>
#include <string_view>

#include "store/core/json.hpp"

namespace orvessa::ai {

struct ActionContext;

// Category, product and stock changes, document imports and undo; nothing when the action is not one of them.
std::optional<Json> run_catalog_action(const ActionContext& context, std::string_view action, const Json& args);
// The read-only analyses (and the pricing and reconciliation ones that change something only when approved).
std::optional<Json> run_analysis_action(const ActionContext& context, std::string_view action, const Json& args);

// Reverses one history entry (a stock change or a product creation) and marks it undone.
Json undo_history_entry(const ActionContext& context, const Json& entry);

// Reading arguments a model may have written as numbers or as text.
double arg_number(const Json& args, const char* key, double fallback = 0);
std::string arg_text(const Json& args, const char* key);

}  // namespace orvessa::ai
