// LANServer: serves this workstation's store to the approved, signed devices of the local network.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/lan_protocol.hpp"
#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::net {

// Every bound the server keeps for every peer; the defaults are the product's.
struct LanServerOptions {
    std::string host = "0.0.0.0";
    uint16_t port = kDefaultLanPort;  // 0: any free port (tests); port() tells which
    int backlog = 128;  // a backlog of 5 drops bursts of clients; the kernel's queue costs nothing
    size_t max_request_bytes = 8u << 20;      // larger requests are refused and the connection closed
    size_t max_buffered_bytes = 64u << 20;    // all requests being read at once, together
    size_t large_request_bytes = 1u << 20;    // requests above this are parsed at most two at a time
    std::chrono::milliseconds io_timeout{10000};  // the whole request must arrive within it; so must the answer leave
    size_t max_connections = 32;                  // connections served at once; more are answered "server_busy"
    size_t max_connections_per_address = 8;       // one machine cannot take every slot
    size_t reserved_for_approved = 8;             // slots only addresses of approved, signed devices may use
    std::chrono::milliseconds first_bytes_timeout{2000};  // a connection that sends nothing this long is closed
    std::chrono::milliseconds idle_thread_keep{30000};  // a serving thread waits this long for the next connection
    int max_depth = 64;                           // nesting of arrays and objects in a request
    std::chrono::seconds max_clock_skew{300};     // a request's timestamp may differ this much from the server's
    std::chrono::seconds session_idle{12 * 3600}; // a login session unused this long ends
    size_t max_sessions = 4096;
    size_t max_nonces = 500000;                   // replay memory; when full, requests wait for it to drain
    int max_pending_devices = 50;
    bool quiet = false;  // no start/stop lines on standard output
};

class LANServer {
public:
    explicit LANServer(Database& db, LanServerOptions options = {});
    LANServer(Database& db, std::string host, uint16_t port = kDefaultLanPort);
    ~LANServer();  // stops, and waits for the connections being served
    LANServer(const LANServer&) = delete;
    LANServer& operator=(const LANServer&) = delete;

    // Blocking: binds, prints "LAN Server started on {host}:{port}" and serves until stop(). A failure to bind
    // prints "Error starting LAN Server: {error}" and returns. Run it on a background thread.
    void start();
    // Marks the server stopped and closes the listening socket, which ends start(). Safe from any thread.
    void stop();
    // Waits until start() listens (true) or has failed or stopped (false).
    bool wait_until_listening(std::chrono::milliseconds timeout);

    uint16_t port() const;
    bool is_running() const;
    size_t active_connections() const;
    size_t session_count() const;

    // One exchange without the transport: the request's text to its response (never throws).
    Json handle_request(std::string_view request_text);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace orvessa::net
