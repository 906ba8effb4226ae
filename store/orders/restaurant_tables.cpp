// Restaurant tables: every write names its columns, so a caller's field name never reaches the SQL.
#include "store/orders/restaurant_tables.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "store/catalog/catalog_support.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/schema/named_fields.hpp"

namespace orvessa::orders {

namespace {

// Only these keys of a caller's object can become column names in an UPDATE. The size is part of
// the type: raising it without adding a name would leave an empty entry, which would match an
// empty key.
constexpr std::array<std::string_view, 10> kSettable = {
    "name", "capacity", "area", "notes", "status", "is_active",
    "reservation_name", "reservation_phone", "reserved_at", "current_invoice_id"};

// Throws before the caller opens its transaction, so a refused status changes nothing.
void require_status(const std::string& status) {
    if (!is_table_status(status))
        throw UserError("invalid_status", "حالة الطاولة غير صالحة: " + status, "Invalid table status: " + status);
}

// Takes Json because an update passes the caller's raw value, while adding passes a string that
// converts by itself. A name sent as the number 7 goes through value_text first. Trimming precedes
// the emptiness test, so a name of spaces alone is refused.
std::string required_name(const Json& value) {
    std::string name = commerce::trim_text(value.is_string() ? value.get<std::string>() : value_text(value));
    if (name.empty()) throw UserError("table_name_required", "اسم الطاولة مطلوب", "The table's name is required");
    return name;
}

// Runs one statement in its own transaction and reports whether a row matched. SQLite counts
// matched rows even when the values stay the same, so setting a status the table already has still
// returns true; false means no table has that id.
bool write(Database& db, const std::string& sql, const Json& params) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    const int64_t changed = connection.execute(sql, params);
    transaction.commit();
    return changed > 0;
}

}  // namespace

bool is_table_status(const std::string& status) {
    return status == "available" || status == "reserved" || status == "occupied" || status == "cleaning";
}

// A null is_active counts as active. The id settles the order of names that differ only in case,
// so the list does not shuffle between calls.
Json get_restaurant_tables(Database& db, bool active_only) {
    return db.get_connection().query(std::string("SELECT * FROM restaurant_tables") +
                                         (active_only ? " WHERE COALESCE(is_active, 1) = 1" : "") +
                                         " ORDER BY name COLLATE NOCASE, id",
                                     Json::array());
}

int64_t add_restaurant_table(Database& db, const std::string& name, int64_t capacity, const Json& area, const Json& notes) {
    const std::string trimmed = required_name(name);
    if (capacity <= 0) throw UserError("invalid_capacity", "سعة الطاولة يجب أن تكون أكبر من صفر", "Capacity must be above zero");
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    connection.execute(
        "INSERT INTO restaurant_tables (name, capacity, area, status, notes, is_active) VALUES (?, ?, ?, 'available', ?, 1)",
        Json::array({trimmed, capacity, area, notes}));
    // Read on the same connection directly after the insert, before another insert could replace
    // the value.
    const int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

bool update_restaurant_table(Database& db, int64_t table_id, const Json& fields) {
    if (!fields.is_object()) return false;
    Json allowed = Json::object();
    // Keys outside the list are dropped without an error: {"name": "A1", "id": 9} changes the name
    // alone.
    for (const auto& [key, value] : fields.items())
        if (std::find(kSettable.begin(), kSettable.end(), key) != kSettable.end()) allowed[key] = value;
    if (allowed.empty()) return false;
    // The trimmed name replaces the given one, so renaming stores names in the same form as
    // adding. This check and the status check run before the transaction, so one bad field stops
    // the whole update.
    if (allowed.contains("name")) allowed["name"] = required_name(allowed["name"]);
    if (allowed.contains("status")) require_status(value_text(allowed["status"]));
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    const int64_t changed = commerce::update_named_columns(connection, "restaurant_tables", table_id, allowed, {"id"});
    transaction.commit();
    return changed > 0;
}

bool set_restaurant_table_status(Database& db, int64_t table_id, const std::string& status) {
    require_status(status);
    return write(db, "UPDATE restaurant_tables SET status = ? WHERE id = ?", Json::array({status, table_id}));
}

bool reserve_restaurant_table(Database& db, int64_t table_id, const Json& reservation_name,
                              const Json& reservation_phone, const std::optional<std::string>& reserved_at,
                              const Json& notes) {
    // A missing and an empty time both mean now, in local time; a given text is stored as it
    // stands, without parsing.
    const std::string at = reserved_at && !reserved_at->empty() ? *reserved_at : format_local(clock().now(), "%Y-%m-%dT%H:%M:%S");
    // Null notes keep the table's existing notes through COALESCE, whereas a null name or phone
    // overwrites the previous reservation's value.
    return write(db,
                 "UPDATE restaurant_tables SET status = 'reserved', reservation_name = ?, reservation_phone = ?, "
                 "reserved_at = ?, notes = COALESCE(?, notes) WHERE id = ?",
                 Json::array({reservation_name, reservation_phone, at, notes, table_id}));
}

// The invoice is overwritten even when null, so no earlier bill stays attached to the new guests.
// The notes are left alone.
bool occupy_restaurant_table(Database& db, int64_t table_id, const Json& invoice_id) {
    return write(db,
                 "UPDATE restaurant_tables SET status = 'occupied', current_invoice_id = ?, reservation_name = NULL, "
                 "reservation_phone = NULL, reserved_at = NULL WHERE id = ?",
                 Json::array({invoice_id, table_id}));
}

// Notes and the active flag survive clearing; only the service state, the reservation and the
// invoice link are reset.
bool clear_restaurant_table(Database& db, int64_t table_id) {
    return write(db,
                 "UPDATE restaurant_tables SET status = 'available', current_invoice_id = NULL, reservation_name = NULL, "
                 "reservation_phone = NULL, reserved_at = NULL WHERE id = ?",
                 Json::array({table_id}));
}

}  // namespace orvessa::orders
