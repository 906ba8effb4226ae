// What an action runs with: the store, the acting user, the reply language and the consent given.
#pragma once
#include <string>
#include <string_view>

#include "ai/assistant_settings.hpp"
#include "ai/assistant_user.hpp"
#include "store/core/json.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::ai {

struct ActionContext {
    Store& store;
    const AssistantUser& user;
    const AssistantSettings& settings;
    Approval approval;

    // Runs a store operation as the acting user: the store checks the user's rights.
    Json call(std::string_view operation) const;
    Json call(std::string_view operation, const Json& kwargs) const;
    std::string say(const std::string& en, const std::string& ar) const { return settings.arabic() ? ar : en; }
};

// An action's answer: {ok, message} and, when given, data.
Json action_result(bool ok, const std::string& message);
Json action_result(bool ok, const std::string& message, const Json& data);

// The rows of a list operation's answer: the list itself, or the list under "rows" (or "data", "items").
Json rows_of(const Json& answer);

}  // namespace orvessa::ai
