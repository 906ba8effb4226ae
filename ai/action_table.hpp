// The actions the assistant knows: the permission each needs and the confidence estimated locally.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa::ai {

struct ActionInfo {
    const char* name;
    const char* arguments;   // as the model's prompt lists them
    const char* permission;  // empty: any logged-in user
};

// In the prompt's order; `import_purchase_document` comes last and is not offered to the model.
const std::vector<ActionInfo>& action_table();
// The permission key of an action; empty for unknown actions, `multi_step` and `explain_only`.
std::string action_permission(std::string_view action);
// The confidence a request gets when it carries none of its own.
double local_confidence(std::string_view action, const Json& args);

// The action name of a request: lower-cased and trimmed, "explain_only" when missing.
std::string request_action(const Json& request);
// The request's arguments; anything that is not an object counts as empty.
Json request_args(const Json& request);

// Changes that write to the catalog or the stock and so go through copilot and critical-change review.
bool is_catalog_change(std::string_view action);
// Actions whose result may need a manager's approval token.
bool may_need_manager_approval(std::string_view action);

}  // namespace orvessa::ai
