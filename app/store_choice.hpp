// Start-up's choice of the store: a LAN client's RemoteDatabase when `admin_ip` is set and
// the administrator answers, otherwise the local Database, initialized.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "net/remote_database.hpp"
#include "store/core/database.hpp"

namespace orvessa {

struct StoreChoice {
    std::unique_ptr<Database> local;              // set in local mode
    std::unique_ptr<net::RemoteDatabase> remote;  // set in LAN-client mode
    std::string fallback_reason;                  // why a configured LAN client works locally, "" otherwise

    Store& store() { return remote ? static_cast<Store&>(*remote) : static_cast<Store&>(*local); }
    bool is_remote() const { return remote != nullptr; }
};

// `admin_ip` ("host" or "host:port") and the device secret `lan_device_secret` come from local_config.json in
// `data_folder`; a secret the server hands over is written back there. The probe reads `setup_completed` in one
// exchange: a failed exchange (no connection, time-out, empty or unreadable answer) prints
// "LAN connect failed, fallback to local DB: {reason}" and opens `db_path`; any answer of the server, a refusal
// of a device not yet approved included, keeps the remote store. A LAN client makes no backups and no sync.
StoreChoice choose_store(const std::filesystem::path& data_folder, const std::filesystem::path& db_path,
                         const std::string& machine_id, net::RemoteOptions remote_options = {});

}  // namespace orvessa
