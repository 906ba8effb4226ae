// The LAN-client branch of start-up: probe the administrator, fall back to the local store when unreachable.
#include "app/store_choice.hpp"

#include <nlohmann/json.hpp>

#include "store/core/paths.hpp"
#include "store/core/text.hpp"
#include "store/core/log.hpp"

namespace orvessa {
namespace {

StoreChoice open_local(const std::filesystem::path& db_path) {
    StoreChoice choice;
    choice.local = std::make_unique<Database>(db_path.string());
    choice.local->initialize();
    return choice;
}

}  // namespace

// Three outcomes: no administrator configured gives the local store, a failed exchange gives the
// local store with a reason, and any other answer gives the remote one.
StoreChoice choose_store(const std::filesystem::path& data_folder, const std::filesystem::path& db_path,
                         const std::string& machine_id, net::RemoteOptions remote_options) {
    Json config = read_local_config(data_folder);
    std::string admin_ip;
    // A missing, non-text or blank value leaves this empty, which selects local mode.
    if (auto found = config.find("admin_ip"); found != config.end() && found->is_string()) admin_ip = trim_text(found->get<std::string>());
    if (admin_ip.empty()) return open_local(db_path);

    std::string host = admin_ip;
    // Split only at a single colon: "shop:8090" gives host "shop" and port 8090, while an IPv6
    // address with several colons stays whole.
    if (auto colon = admin_ip.rfind(':'); colon != std::string::npos && admin_ip.find(':') == colon) {
        try {
            // The port is parsed before the host is cut, so for "shop:abc" the exception leaves
            // both host and port as they were.
            remote_options.port = static_cast<uint16_t>(std::stoi(admin_ip.substr(colon + 1)));
            host = admin_ip.substr(0, colon);
        } catch (...) {
        }
    }
    std::string secret;
    if (auto found = config.find("lan_device_secret"); found != config.end() && found->is_string()) secret = *found;

    // Registering is left to the explicit call below, because its answer decides whether the probe
    // is sent.
    remote_options.register_now = false;
    auto remote = std::make_unique<net::RemoteDatabase>(
        host, machine_id, secret,
        [data_folder](const std::string& issued) {
            // The folder is captured by value, since the remote store outlives this function's
            // parameters.
            update_local_config(data_folder, [&](Json& c) { c["lan_device_secret"] = issued; });
        },
        remote_options);
    log::debug("Connected to LAN Admin at", admin_ip);
    // The registration is the first exchange: when it cannot reach the server, neither would the probe.
    Json registration = remote->register_device();
    Json probe = net::RemoteDatabase::is_client_failure(registration)
                     ? registration
                     : remote->execute_request(net::kGetSettingSql, Json::array({"setup_completed"}));
    if (net::RemoteDatabase::is_client_failure(probe)) {
        std::string reason = probe.value("message", std::string("unknown"));
        log::debug("", "LAN connect failed, fallback to local DB: " + reason);
        // The remote object is destroyed on return, so the choice holds the local store alone.
        StoreChoice choice = open_local(db_path);
        choice.fallback_reason = reason;
        return choice;
    }
    if (probe.value("status", "") != "success")
        log::debug("", "LAN device " + machine_id + ": " + probe.value("message", std::string()) + " (pairing code " +
                           remote->pairing_code() + ", compare it in the administrator's device list)");
    StoreChoice choice;
    choice.remote = std::move(remote);
    return choice;
}

}  // namespace orvessa
