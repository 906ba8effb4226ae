// Fixture of the LAN tests: a fresh store served on a loopback port, and clients that register with it.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "net/lan_server.hpp"
#include "net/remote_database.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {

// What a raw TCP peer got back: the bytes, and whether the server closed the connection.
struct RawAnswer {
    std::string bytes;
    bool closed = false;
    Json json() const;
};

// Sends `bytes` on a fresh loopback connection (half-closing after them unless told not to) and reads until the
// server closes or `wait` passes.
RawAnswer raw_exchange(uint16_t port, const std::string& bytes, bool half_close = true,
                       std::chrono::milliseconds wait = std::chrono::seconds(10));
// A connected socket that sends nothing (closed by the destructor); `source` picks another loopback address
// (127.0.0.2, ...) to stand for another machine.
class SilentPeer {
public:
    explicit SilentPeer(uint16_t port, const char* source = nullptr);
    ~SilentPeer();
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
    int fd() const { return m_fd; }
    // True once the server closed the connection (reads EOF or an error without blocking past `wait`).
    bool closed_by_server(std::chrono::milliseconds wait);

private:
    int m_fd = -1;
};

class LanTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual net::LanServerOptions server_options() const;

    void start_server(const net::LanServerOptions& options);
    void stop_server();

    // A client that registered (pending); approved_client also has the administrator approve it.
    std::unique_ptr<net::RemoteDatabase> client(const std::string& machine_id, net::RemoteOptions options = {});
    std::unique_ptr<net::RemoteDatabase> approved_client(const std::string& machine_id);
    void set_status(const std::string& machine_id, const std::string& status);
    // Logs in through the remote store and answers the actor to call as.
    Actor login(net::RemoteDatabase& remote, const std::string& username, const std::string& password);
    // A request signed as the device would sign it (for raw forgeries and replays).
    std::string signed_request(Json request, const std::string& machine_id, int64_t ts = 0);
    std::string secret_of(const std::string& machine_id);
    // One exchange sealed to this server's key, as a client sends it; the answer opened (bytes "" when it was
    // not sealed back to this exchange).
    RawAnswer sealed_exchange(const std::string& text);
    uint16_t port() const { return m_server->port(); }

    std::unique_ptr<net::LANServer> m_server;
    std::thread m_serving;
    int64_t boss_id = 0, till_id = 0;
};

}  // namespace orvessa::testing
