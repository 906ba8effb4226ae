// Registered operations of the store core: settings and one-time message marks.
#include "store/core/settings_operations.hpp"

#include <array>

#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa {

// Registers the operations that read and write settings and that check or set a user's message
// marks, and decides which setting keys need more than the operation's own right. A call first
// passes the access declared at registration; the two settings handlers then check the key, and
// for writes the value, before they touch the database. These checks return nothing and refuse by
// throwing, so they must come before the database call. A key is guarded by its exact name, its
// beginning or a word anywhere in it.
bool is_guarded_setting(std::string_view key) {
    // Keys that let someone log in, move the data elsewhere or reach an outside account.
    static constexpr std::array<std::string_view, 7> exact = {
        "customer_id_persistent_code", "customer_code_login_role", "customer_code_restore_pending",
        "backup_path",                 "custom_db_path",           "lan_server_enabled",
        "biometric_ip",
    };
    for (std::string_view guarded : exact)
        if (key == guarded) return true;
    static constexpr std::array<std::string_view, 4> prefixes = {"supabase_", "cloud_", "ecommerce_", "lan_"};
    // substr cuts to the key's length, so a key shorter than the prefix simply compares unequal.
    for (std::string_view prefix : prefixes)
        if (key.substr(0, prefix.size()) == prefix) return true;
    static constexpr std::array<std::string_view, 5> parts = {"password", "secret", "api_key", "token", "consumer_key"};
    // Matches anywhere in the key, so sms_api_key_2 is guarded without being listed. A new setting
    // with one of these words in its name becomes guarded too.
    for (std::string_view part : parts)
        if (key.find(part) != std::string_view::npos) return true;
    return false;
}

bool is_local_printer_target(std::string_view target) {
    // Leading blanks are skipped so that "  file:receipts.txt" is still recognised. An all-blank
    // target is not local, and past this check the text has at least one character, which front()
    // needs.
    const size_t start = target.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    target.remove_prefix(start);
    return target.substr(0, 5) == "file:" || target.front() == '/';
}

namespace {

void require_for_key(Database& db, const Args& a, const std::string& key) {
    // The key doubles as the name in the refusal message. Other keys need nothing beyond the
    // operation's declared access.
    if (is_guarded_setting(key)) require_access(db, a, Access::needs("users_manage"), key);
}

void require_shared_value(const std::string& key, const std::optional<std::string>& value) {
    // Applies to this one key only; a null value passes, as it names no target.
    if (key == "printer_name" && value && is_local_printer_target(*value))
        throw UserError("local_printer_target",
                        "لا يمكن تعيين طابعة ملف أو جهاز من الإعدادات المشتركة؛ تُعيَّن في local_config.json على الجهاز نفسه",
                        "A file or device printer cannot be set in the shared settings; set it in this "
                        "workstation's local_config.json");
}

struct SettingRead {
    std::string key;
    std::optional<std::string> fallback;
    static auto fields() {
        // The field table ties argument names to members: the caller's `default` arrives in
        // `fallback`, since default is a reserved word in C++.
        return std::tuple{field("key", &SettingRead::key), field("default", &SettingRead::fallback, nullptr)};
    }
};

struct SettingWrite {
    std::string key;
    // Optional, so null stays distinct from empty text all the way to the database call.
    std::optional<std::string> value;
    static auto fields() { return std::tuple{field("key", &SettingWrite::key), field("value", &SettingWrite::value)}; }
};

struct UserMessage {
    Json user_id;
    std::string message_key;
    static auto fields() {
        // acting() marks user_id as the acting user, the kind of argument that Args::acting_user
        // describes.
        return std::tuple{field("user_id", &UserMessage::user_id).acting(), field("message_key", &UserMessage::message_key)};
    }
};

}  // namespace

// The settings handlers read the caller as well: a guarded key needs a further right.
void register_settings_operations(OperationRegistry& registry) {
    // Declared open to anyone, so the check on the key is what limits reading a guarded setting.
    registry.add<SettingRead>({"get_setting", Access::anyone()}, [](Database& db, const SettingRead& q, const Args& a) -> Json {
        require_for_key(db, a, q.key);
        auto value = db.get_setting(q.key, q.fallback);
        return value ? Json(*value) : Json(nullptr);
    });
    registry.add<SettingWrite>({"set_setting", Access::needs("settings_access")},
                               [](Database& db, const SettingWrite& q, const Args& a) -> Json {
                                   // A guarded key needs users_manage on top of settings_access.
                                   // Both checks come before the write, so a refused call leaves
                                   // the stored setting as it was.
                                   require_for_key(db, a, q.key);
                                   require_shared_value(q.key, q.value);
                                   db.set_setting(q.key, q.value);
                                   return nullptr;
                               });
    // The message operations take no Args: their rights do not depend on the arguments.
    registry.add<UserMessage>({"has_user_seen_message", Access::logged_in()}, [](Database& db, const UserMessage& q) -> Json {
        return db.has_user_seen_message(q.user_id, q.message_key);
    });
    registry.add<UserMessage>({"mark_user_message_seen", Access::logged_in()}, [](Database& db, const UserMessage& q) -> Json {
        db.mark_user_message_seen(q.user_id, q.message_key);
        return nullptr;
    });
}

}  // namespace orvessa
