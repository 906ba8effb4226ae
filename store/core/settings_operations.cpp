// Registered operations of the store core: settings and one-time message marks.
#include "store/core/settings_operations.hpp"

#include <array>

#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

bool is_guarded_setting(std::string_view key) {
    // Keys that let someone log in, move the data elsewhere or reach an outside account.
    static constexpr std::array<std::string_view, 6> exact = {
        "customer_id_persistent_code", "customer_code_login_role", "backup_path",
        "custom_db_path",              "lan_server_enabled",       "biometric_ip",
    };
    for (std::string_view guarded : exact)
        if (key == guarded) return true;
    static constexpr std::array<std::string_view, 4> prefixes = {"supabase_", "cloud_", "ecommerce_", "lan_"};
    for (std::string_view prefix : prefixes)
        if (key.substr(0, prefix.size()) == prefix) return true;
    static constexpr std::array<std::string_view, 5> parts = {"password", "secret", "api_key", "token", "consumer_key"};
    for (std::string_view part : parts)
        if (key.find(part) != std::string_view::npos) return true;
    return false;
}

namespace {

void require_for_key(Database& db, const Args& a, const std::string& key) {
    if (is_guarded_setting(key)) require_access(db, a, Access::needs("users_manage"), key);
}

}  // namespace

void register_settings_operations(OperationRegistry& registry) {
    registry.add({"get_setting", {"key", {"default", nullptr}}, Access::anyone()},
                 [](Database& db, const Args& a) -> Json {
                     std::string key = a.str("key");
                     require_for_key(db, a, key);
                     std::optional<std::string> fallback;
                     if (!a.is_null("default")) fallback = a.str("default");
                     auto value = db.get_setting(key, fallback);
                     return value ? Json(*value) : Json(nullptr);
                 });
    registry.add({"set_setting", {"key", "value"}, Access::needs("settings_access")},
                 [](Database& db, const Args& a) -> Json {
                     std::string key = a.str("key");
                     require_for_key(db, a, key);
                     db.set_setting(key, a.opt_str("value"));
                     return nullptr;
                 });
    registry.add({"has_user_seen_message", {"user_id", "message_key"}, Access::logged_in()},
                 [](Database& db, const Args& a) -> Json {
                     return db.has_user_seen_message(a.acting_user("user_id"), a.str("message_key"));
                 });
    registry.add({"mark_user_message_seen", {"user_id", "message_key"}, Access::logged_in()},
                 [](Database& db, const Args& a) -> Json {
                     db.mark_user_message_seen(a.acting_user("user_id"), a.str("message_key"));
                     return nullptr;
                 });
}

}  // namespace orvessa
