// Devices of the LAN server: registration, approval states and each device's secret.
#pragma once
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

struct LanRegistration {
    std::string status;                 // "pending", "approved" or "blocked" after the registration
    std::optional<std::string> secret;  // only for a device seen for the first time: handed over once
    std::string pairing_code;           // short fingerprint of the secret, shown on both machines ("" without one)
};

// A new machine id becomes "pending" with a fresh secret; a known one keeps its status and secret (a blocked
// device stays blocked). Refuses an empty or overlong id, and new devices while `max_pending` are pending.
LanRegistration register_lan_device(Database& db, const std::string& machine_id, const std::string& device_name,
                                    int max_pending = 50);

struct LanDevice {
    std::string status;
    std::optional<std::string> secret;
};
std::optional<LanDevice> find_lan_device(Database& db, const std::string& machine_id);

// Devices newest first, each with `pairing_code` and without the secret.
Json get_lan_devices(Database& db);
// Sets "approved", "pending" or "blocked". Approving a device that has no secret issues one, returned once
// under `device_secret`.
Json set_lan_device_status(Database& db, const std::string& machine_id, const std::string& status);
Json delete_lan_device(Database& db, const std::string& machine_id);
// A new secret for a device whose client lost its own (shown once, to be typed into the client's config).
Json issue_lan_device_secret(Database& db, const std::string& machine_id);

// Fingerprint of a device secret and of the server key the client pinned, which both machines show as
// 8 upper-case hexadecimal digits "XXXX-XXXX": equal codes mean nobody stood between them at registration.
std::string lan_pairing_code(const std::string& secret, const std::string& server_key);

}  // namespace orvessa
