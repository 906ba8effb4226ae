// Workstation permissions: which machine may use which parts of the program.
#pragma once
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// The first workstation becomes the authorised administrator device with every flag; later ones
// wait for approval with `can_pos` only. A known one is seen again (and authorised when none is).
void register_device(Database& db, const std::string& machine_id, const Json& device_name);
Json get_device_permissions(Database& db, const std::string& machine_id);  // row or null
// Sets exactly the given flags (`is_authorized`, `can_pos`, `can_inventory`, `can_reports`, `can_hr`,
// `can_settings`) to 0/1; other keys are ignored.
void update_device_permissions(Database& db, const std::string& machine_id, const Json& flags);
Json get_all_devices(Database& db);  // newest created_at first
void delete_device(Database& db, const std::string& machine_id);

}  // namespace orvessa
