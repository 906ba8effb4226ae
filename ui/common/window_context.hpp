// The window store: one plain object per window, handed to every screen (store, user, branch, language...).
#pragma once
#include <functional>
#include <QPointer>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "store/core/actor.hpp"
#include "store/core/json.hpp"
#include "ui/common/outside_services.hpp"
#include "ui/common/window_messages.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::ui {

class MainLayout;

// The logged-in user as the shell uses it, read from the row the login returned.
struct CurrentUser {
    int64_t id = 0;
    std::string username;
    std::string full_name;
    std::string role;
    std::optional<int64_t> branch_id;
    bool via_code = false;  // logged in by access code or client code

    static CurrentUser from_row(const Json& row);
};

struct WindowContext {
    Store* db = nullptr;
    std::string machine_id;
    std::string computer_name;  // from the environment; empty when unknown
    std::optional<CurrentUser> current_user;
    std::optional<int64_t> current_branch;
    std::string language = "ar";
    std::string currency = "ILS";
    QPointer<MainLayout> main_layout;
    std::string current_view;
    bool show_founder_message_on_main = false;
    std::string gemini_prefill;
    // Opens the quick assistant with a prefilled request; set by the main window while it is shown.
    std::function<void(const std::string& prefill)> open_assistant;
    // Returns the window to the login screen (after a restore, say); set by the main window while it is shown.
    std::function<void()> logout;
    SyncService* sync_engine = nullptr;  // none on a LAN client
    // Builds the assistant for a main window; the stand-in reports it as not configured.
    std::shared_ptr<AssistantService> assistant = std::make_shared<UnconfiguredAssistant>();
    // Screen state that later screens keep per window (carts and the like), by name.
    std::map<std::string, std::string> values;
    // The window's message channel (the till's "cart_update" for the customer display screen).
    std::shared_ptr<WindowMessages> messages = std::make_shared<WindowMessages>();

    // Who the screens call the store as: the logged-in user, or nobody yet (the login screen).
    Actor actor() const {
        if (current_user) return Actor::user(current_user->id, current_user->username, machine_id);
        return Actor::anonymous(machine_id);
    }
};

}  // namespace orvessa::ui
