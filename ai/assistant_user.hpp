// Who the assistant acts for, and the consent the user gave on the screen.
#pragma once
#include <optional>
#include <string>

#include "store/core/actor.hpp"

namespace orvessa::ai {

// The store sees every call as `actor`, so the store's own rights decide; `role` comes from the row the store
// returned at login (never from a request) and only shapes the assistant's own refusals and approvals.
struct AssistantUser {
    Actor actor = Actor::local_owner();
    std::string role = "admin";

    static AssistantUser local_owner() { return {}; }
    bool is_admin() const { return actor.is_local_owner() || role == "admin"; }
    // The user written on documents and history: the logged-in user; none for the owner's own maintenance.
    std::optional<int64_t> document_user_id() const {
        return actor.is_user() ? std::optional<int64_t>(actor.user_id) : std::nullopt;
    }
};

// The user's own consent: set by the screen's Execute button (or `--execute` on the command line), never by
// what a model answered. The manager token is one the user typed or the approvals screen returned.
struct Approval {
    bool approved = false;
    std::optional<std::string> manager_token;
};

}  // namespace orvessa::ai
