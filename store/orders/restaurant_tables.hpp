// Restaurant tables: a service status, an optional reservation and the invoice seated at the table.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::orders {

// The service statuses a table may take.
bool is_table_status(const std::string& status);

// Ordered by name without regard to case.
Json get_restaurant_tables(Database& db, bool active_only);
// Name trimmed and required (a used name is refused by the store's uniqueness); returns the id.
int64_t add_restaurant_table(Database& db, const std::string& name, int64_t capacity, const Json& area, const Json& notes);
// Writes only the settable fields among `fields`; false when none was given or the table does not exist.
bool update_restaurant_table(Database& db, int64_t table_id, const Json& fields);
bool set_restaurant_table_status(Database& db, int64_t table_id, const std::string& status);
// "reserved" with the reservation's details; `reserved_at` defaults to now.
bool reserve_restaurant_table(Database& db, int64_t table_id, const Json& reservation_name,
                              const Json& reservation_phone, const std::optional<std::string>& reserved_at,
                              const Json& notes);
// "occupied" by the invoice (may be empty), reservation cleared.
bool occupy_restaurant_table(Database& db, int64_t table_id, const Json& invoice_id);
// "available", reservation and invoice cleared.
bool clear_restaurant_table(Database& db, int64_t table_id);

}  // namespace orvessa::orders
