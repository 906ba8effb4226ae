// Registered operations of the store core: settings and one-time message marks.
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/settings_operations.hpp"

namespace orvessa {

void register_settings_operations(OperationRegistry& registry) {
    registry.add("get_setting", {"key", {"default", nullptr}}, [](Database& db, const Args& a) -> Json {
        std::optional<std::string> fallback;
        if (!a.is_null("default")) fallback = a.str("default");
        auto value = db.get_setting(a.str("key"), fallback);
        return value ? Json(*value) : Json(nullptr);
    });
    registry.add("set_setting", {"key", "value"}, [](Database& db, const Args& a) -> Json {
        db.set_setting(a.str("key"), a.opt_str("value"));
        return nullptr;
    });
    registry.add("has_user_seen_message", {"user_id", "message_key"}, [](Database& db, const Args& a) -> Json {
        return db.has_user_seen_message(a["user_id"], a.str("message_key"));
    });
    registry.add("mark_user_message_seen", {"user_id", "message_key"}, [](Database& db, const Args& a) -> Json {
        db.mark_user_message_seen(a["user_id"], a.str("message_key"));
        return nullptr;
    });
}

}  // namespace orvessa
