// Workstation registration and permissions; each workstation registers itself at start-up.
#include "store/access/devices.hpp"

#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace {

constexpr const char* kDeviceFlags[] = {"is_authorized", "can_pos", "can_inventory", "can_reports", "can_hr",
                                        "can_settings"};

}  // namespace

void register_device(Database& db, const std::string& machine_id, const Json& device_name) {
    Connection& connection = db.get_connection();
    // The count and the insert share one write transaction, so two first starts cannot both become primary.
    WriteTransaction transaction(connection);
    bool any_authorized =
        connection.scalar("SELECT COUNT(*) FROM device_permissions WHERE is_authorized = 1", Json::array())
            .value_or(Json(0))
            .get<int64_t>() > 0;
    std::string now = utc_timestamp();
    auto known = connection.query_one("SELECT is_authorized FROM device_permissions WHERE machine_id = ?",
                                      Json::array({machine_id}));
    if (known) {
        if (!json_flag((*known)["is_authorized"]) && !any_authorized)
            connection.execute(
                "UPDATE device_permissions SET is_authorized = 1, can_pos = 1, can_inventory = 1, can_reports = 1, "
                "can_hr = 1, can_settings = 1 WHERE machine_id = ?",
                Json::array({machine_id}));
        connection.execute("UPDATE device_permissions SET last_seen = ? WHERE machine_id = ?",
                           Json::array({now, machine_id}));
    } else {
        int all = any_authorized ? 0 : 1;
        connection.execute(
            "INSERT INTO device_permissions (machine_id, device_name, is_authorized, can_pos, can_inventory, "
            "can_reports, can_hr, can_settings, last_seen, created_at) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?)",
            Json::array({machine_id, device_name, all, all, all, all, all, now, now}));
    }
    transaction.commit();
}

Json get_device_permissions(Database& db, const std::string& machine_id) {
    auto row =
        db.get_connection().query_one("SELECT * FROM device_permissions WHERE machine_id = ?", Json::array({machine_id}));
    return row ? std::move(*row) : Json(nullptr);
}

void update_device_permissions(Database& db, const std::string& machine_id, const Json& flags) {
    if (!flags.is_object()) return;
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    // Column names come from the fixed list only, never from the caller's keys.
    for (const char* flag : kDeviceFlags) {
        if (!flags.contains(flag)) continue;
        connection.execute(std::string("UPDATE device_permissions SET ") + flag + " = ? WHERE machine_id = ?",
                           Json::array({json_flag(flags[flag]) ? 1 : 0, machine_id}));
    }
    transaction.commit();
}

Json get_all_devices(Database& db) {
    return db.get_connection().query("SELECT * FROM device_permissions ORDER BY created_at DESC, rowid DESC",
                                     Json::array());
}

void delete_device(Database& db, const std::string& machine_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    connection.execute("DELETE FROM device_permissions WHERE machine_id = ?", Json::array({machine_id}));
    transaction.commit();
}

}  // namespace orvessa
