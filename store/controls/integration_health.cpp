/*
 * Grades how completely the shop's outside connections are configured and, separately, lets one
 * pending AI decision be refused. The snapshot reduces text settings to flags and builds the
 * checks, the weighted score and the settings echo from those same flags, so the three parts
 * agree. It judges stored configuration only and tries no connection. The refusal is one guarded
 * update in its own write transaction. The registration at the end exposes both under different
 * access rights.
 */
#include "store/controls/integration_health.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "store/core/row_values.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

Json check(const char* name, const std::string& status) { return {{"name", name}, {"status", status}}; }

}  // namespace

Json get_integration_health_snapshot(Database& db) {
    // The fallback applies only when no value is stored: a stored empty text stays empty, and
    // trimming makes a text of spaces count as empty too.
    auto setting = [&](const char* key, const char* fallback) {
        return trim_text(db.get_setting(key).value_or(fallback));
    };
    std::string platform = setting("ecommerce_platform", "woocommerce");
    std::string url = setting("ecommerce_url", "");
    bool key_set = !setting("ecommerce_consumer_key", "").empty();
    bool secret_set = !setting("ecommerce_consumer_secret", "").empty();
    // Only the exact text 1 switches a flag on; "true" would read as off. With nothing stored,
    // stock sync is on and the other switches are off.
    bool stock_sync = setting("ecommerce_sync_stock", "1") == "1";
    bool order_sync = setting("ecommerce_auto_sync_orders", "0") == "1";
    bool lan = setting("lan_server_enabled", "0") == "1";
    bool display = setting("customer_display_enabled", "0") == "1";
    std::string mobile = setting("mobile_permissions", "all");
    bool token_set = !setting("api_access_token", "").empty();
    bool webhook_set = !setting("webhook_secret", "").empty();

    bool store_ready = !url.empty() && key_set && secret_set;
    bool api_ready = token_set && webhook_set;
    auto on_off = [](bool on) { return std::string(on ? "enabled" : "disabled"); };
    // Mobile permissions has no ready or enabled state: its status is the setting's own text.
    Json checks = Json::array({check("E-commerce Connection", store_ready ? "ready" : "missing_config"),
                               check("E-commerce Stock Sync", on_off(stock_sync)),
                               check("E-commerce Orders Sync", on_off(order_sync)), check("LAN Server", on_off(lan)),
                               check("Customer Display", on_off(display)), check("Mobile Permissions", mobile),
                               check("Public API", api_ready ? "ready" : "missing_config")});
    // The weights reach 100 with everything on (35 + 15 + 10 + 10 + 5 + 25). With nothing stored
    // the score is 25: 10 for the unconfigured store and 15 for stock sync, which defaults to on.
    int score = (store_ready ? 35 : 10) + (stock_sync ? 15 : 0) + (order_sync ? 10 : 0) + (lan ? 10 : 0) +
                (display ? 5 : 0) + (api_ready ? 25 : 0);
    Json settings = {{"ecommerce_platform", platform},         {"ecommerce_url", url},
                     {"ecommerce_consumer_key_set", key_set},  {"ecommerce_consumer_secret_set", secret_set},
                     {"ecommerce_sync_stock", stock_sync},     {"ecommerce_auto_sync_orders", order_sync},
                     {"lan_server_enabled", lan},              {"customer_display_enabled", display},
                     {"mobile_permissions", mobile},           {"api_access_token_set", token_set},
                     {"webhook_secret_set", webhook_set}};
    return {{"score", std::min(score, 100)}, {"checks", checks}, {"settings", settings}};
}

bool reject_ai_decision(Database& db, int64_t decision_id, std::optional<int64_t> user_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    // The pending condition sits inside the update, so a decision already settled keeps its
    // status, time and user. A rejection is stamped in applied_at and applied_by as well.
    int64_t changed = connection.execute(
        "UPDATE ai_decisions SET status = 'rejected', applied_at = ?, applied_by = ? WHERE id = ? AND status = "
        "'pending'",
        Json::array({local_timestamp(), opt_json(user_id), decision_id}));
    transaction.commit();
    // False covers both an unknown id and a decision that is no longer pending.
    return changed > 0;
}

namespace {

struct DecisionRejection {
    int64_t decision_id = 0;
    std::optional<int64_t> user_id;
    static auto fields() {
        return std::tuple{field("decision_id", &DecisionRejection::decision_id),
                          parsed("user_id", &DecisionRejection::user_id, json_id, nullptr).acting()};
    }
};

}  // namespace

void register_integration_health_operations(OperationRegistry& r) {
    r.add<NoArguments>({"get_integration_health_snapshot", Access::needs("settings_access")},
                       [](Database& db, const NoArguments&) -> Json { return get_integration_health_snapshot(db); });
    r.add<DecisionRejection>({"reject_ai_decision", Access::needs("ai_reports_view")}, [](Database& db, const DecisionRejection& q) -> Json {
        return reject_ai_decision(db, q.decision_id, q.user_id);
    });
}

}  // namespace orvessa
