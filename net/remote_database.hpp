// RemoteDatabase: the store of a LAN client; every operation is one sealed, signed exchange with the server.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "net/lan_protocol.hpp"
#include "store/core/store.hpp"

namespace orvessa::net {

// A forwarded call that failed on the server (or never reached it) with no more specific error type.
class RemoteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RemoteOptions {
    uint16_t port = kDefaultLanPort;
    std::chrono::milliseconds timeout{8000};  // connecting, sending, and each receive
    size_t max_response_bytes = 512u << 20;
    bool register_now = true;  // construction sends the registration
    std::string device_name;   // empty: COMPUTERNAME, else HOSTNAME, else "POS-Client"
    // The server's public key pinned from local_config.json (`lan_server_key`); empty before the first contact,
    // which learns it and tells `on_server_key` to keep it. Every later exchange is sealed to that key only.
    std::string server_key;
    std::function<void(const std::string&)> on_server_key;
};

class RemoteDatabase : public Store {
public:
    // `secret` is the device secret kept in the client's local config (empty before the first registration);
    // `on_secret` is told when the server hands this device a secret, to keep it there.
    RemoteDatabase(std::string admin_ip, std::string machine_id, std::string secret = {},
                   std::function<void(const std::string&)> on_secret = {}, RemoteOptions options = {});

    const std::string& db_path() const { return m_db_path; }
    const std::string& admin_ip() const { return m_admin_ip; }
    const std::string& machine_id() const { return m_machine_id; }
    bool is_remote() const override { return true; }

    // Forwards the operation as the actor's session (a user who logged in through this store), else anonymously.
    // A refusal comes back as the same error type the local store raises (PermissionDenied, UserError, ...).
    Json call(const Actor& actor, std::string_view name, const Json& args, const Json& kwargs) override;

    std::optional<std::string> get_setting(std::string_view key,
                                           std::optional<std::string> fallback = std::nullopt) override;
    void set_setting(std::string_view key, const std::optional<std::string>& value) override;
    bool has_user_seen_message(const Json& user_id, std::string_view message_key, const Actor& actor = {});
    void mark_user_message_seen(const Json& user_id, std::string_view message_key, const Actor& actor = {});

    // The store interface's read query: only the fixed statements the server runs; rows, or throws.
    Json execute_query(std::string_view sql, const Json& params) override;
    // The protocol's own execute: sends "execute" and answers the whole response (never throws). A response made
    // by this client (no connection, time-out, empty or unreadable answer) carries "origin": "client".
    Json execute_request(std::string_view sql, const Json& params, const Actor& actor = {});

    // Sends the registration; a first registration hands over the device secret.
    Json register_device();
    // Ends the actor's session on the server.
    void logout(const Actor& actor);

    void close_connection() {}
    [[noreturn]] void get_connection();

    bool has_secret() const;
    std::string pairing_code() const;  // of the secret held and the pinned server key, "" without a secret
    std::string server_key() const;    // pinned, "" before the first contact

    // One exchange, signed when a secret is held; never throws.
    Json exchange(Json request);
    static bool is_client_failure(const Json& response);

private:
    Json exchange_once(const Json& request, const std::string& secret, std::string& nonce);
    Json transport(const std::string& text);
    // One connection: sends the bytes, half-closes, reads the whole answer; nullopt with `failure` set otherwise.
    std::optional<std::string> send_and_receive(const std::string& bytes, Json& failure);
    // The pinned key, learnt from the server on first contact; "" with `failure` set when it cannot be had.
    std::string pinned_server_key(Json& failure);
    std::optional<std::string> session_for(const Actor& actor);

    std::string m_admin_ip;
    std::string m_machine_id;
    std::string m_db_path;
    RemoteOptions m_options;
    std::function<void(const std::string&)> m_on_secret;

    mutable std::mutex m_mutex;
    std::string m_secret;
    std::string m_server_key;
    std::map<int64_t, std::string> m_sessions;  // user id -> session token
    std::atomic<int64_t> m_clock_offset{0};    // server time minus ours, learnt from a stale_request answer
};

}  // namespace orvessa::net
