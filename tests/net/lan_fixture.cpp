// The LAN test fixture: a served store, registering clients and raw loopback peers.
#include "tests/net/lan_fixture.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "net/lan_channel.hpp"
#include "store/access/lan_server_key.hpp"

namespace orvessa::testing {
namespace {

// Serves a test store over loopback and gives tests two ways to reach it: real RemoteDatabase
// clients, and bare sockets that send what they like or nothing. LanTest fills the store, runs the
// server on its own thread and stops it in TearDown; a test may stop and restart it with other
// options. Both raw_exchange and SilentPeer open their sockets through connect_loopback, which
// returns a descriptor the caller must close, or -1. Sealed and signed requests take their keys
// from the served store itself.
int connect_loopback(uint16_t port, const char* source = nullptr) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (source) {  // all of 127/8 is this machine: another source address looks like another machine
        sockaddr_in from{};
        // The port stays zero, so the system picks a free one for this source address.
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Json RawAnswer::json() const {
    // Parses without exceptions; bytes that are not JSON, or none at all, give a null value that a
    // test can compare.
    Json parsed = Json::parse(bytes, nullptr, false);
    return parsed.is_discarded() ? Json() : parsed;
}

// Sends the bytes on a new connection and collects the reply until the server closes or the wait
// runs out. A failed connection gives an empty answer with closed still false.
RawAnswer raw_exchange(uint16_t port, const std::string& bytes, bool half_close, std::chrono::milliseconds wait) {
    RawAnswer answer;
    int fd = connect_loopback(port);
    if (fd < 0) return answer;
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // The server may refuse and close before it has read everything, so a failed send still
        // goes on to read the reply. MSG_NOSIGNAL keeps such a send from ending the process with
        // SIGPIPE.
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    // Marks the end of the request while the reading side stays open for the reply.
    if (half_close) ::shutdown(fd, SHUT_WR);
    auto deadline = std::chrono::steady_clock::now() + wait;
    char buffer[65536];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The deadline can pass between the loop's check and this call, and poll waits without
        // limit on a negative timeout, hence the minimum of 1 ms. A timeout or interruption goes
        // back to the loop's check.
        if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(1, left.count()))) <= 0) continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative result an error such as a reset; both count as
        // closed.
        if (n <= 0) {
            answer.closed = true;
            break;
        }
        answer.bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

SilentPeer::SilentPeer(uint16_t port, const char* source) : m_fd(connect_loopback(port, source)) {}
SilentPeer::~SilentPeer() {
    if (m_fd >= 0) ::close(m_fd);
}

bool SilentPeer::closed_by_server(std::chrono::milliseconds wait) {
    // A peer that never got a connection counts as closed.
    if (m_fd < 0) return true;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Reads past any message sent ahead of the close. EAGAIN means that everything was read
        // and the connection is still open.
        if (n <= 0) return n == 0 || errno != EAGAIN;
    }
}

net::LanServerOptions LanTest::server_options() const {
    net::LanServerOptions options;
    options.host = "127.0.0.1";
    // The system assigns a free port, so clients must ask port() for it once the server listens.
    options.port = 0;
    options.quiet = true;
    options.io_timeout = std::chrono::milliseconds(1500);
    // Every peer of these tests comes from the same loopback address: the share of one address and the slots
    // kept for approved devices are tested on their own, with peers from other loopback addresses.
    options.max_connections_per_address = 1000;
    options.reserved_for_approved = 0;
    options.first_bytes_timeout = std::chrono::hours(1);  // the request deadline alone
    return options;
}

void LanTest::SetUp() {
    StoreTest::SetUp();
    // The accounts are added before the server starts, so they exist when the first client logs
    // in.
    boss_id = call("add_user", {"boss", "pw-boss", "Boss", "admin", 1}).get<int64_t>();
    till_id = call("add_user", {"till1", "pw-till", "Till One", "cashier", 1}).get<int64_t>();
    start_server(server_options());
}

void LanTest::TearDown() {
    stop_server();
    StoreTest::TearDown();
}

void LanTest::start_server(const net::LanServerOptions& options) {
    m_server = std::make_unique<net::LANServer>(*db, options);
    m_serving = std::thread([this] { m_server->start(); });
    // Returns only once the server listens, since tests connect straight afterwards.
    ASSERT_TRUE(m_server->wait_until_listening(std::chrono::seconds(10)));
}

void LanTest::stop_server() {
    // Lets TearDown run after a test that has already stopped the server.
    if (!m_server) return;
    m_server->stop();
    // The thread is still inside the server object, so it must end before the object is destroyed.
    if (m_serving.joinable()) m_serving.join();
    m_server.reset();
}

// The options are a copy, so setting the port and name here leaves the caller's own unchanged.
std::unique_ptr<net::RemoteDatabase> LanTest::client(const std::string& machine_id, net::RemoteOptions options) {
    options.port = port();
    options.device_name = "Till " + machine_id;
    return std::make_unique<net::RemoteDatabase>("127.0.0.1", machine_id, std::string(), nullptr, options);
}

std::unique_ptr<net::RemoteDatabase> LanTest::approved_client(const std::string& machine_id) {
    auto remote = client(machine_id);
    // Building the client has already registered the device, so there is a row whose status can be
    // set.
    set_status(machine_id, "approved");
    return remote;
}

void LanTest::set_status(const std::string& machine_id, const std::string& status) {
    Json answer = call("set_lan_device_status", {machine_id, status});
    EXPECT_EQ(answer["success"], true) << answer.dump();
}

Actor LanTest::login(net::RemoteDatabase& remote, const std::string& username, const std::string& password) {
    Json user = remote.call(Actor::anonymous(), "verify_login", {username, password}, Json::object());
    EXPECT_TRUE(user.is_object()) << user.dump();
    // EXPECT_TRUE does not stop the function, so a refused login returns here before "id" is read.
    if (!user.is_object()) return Actor::anonymous();
    return Actor::user(user["id"].get<int64_t>(), username);
}

std::string LanTest::secret_of(const std::string& machine_id) {
    return scalar("SELECT secret FROM lan_devices WHERE machine_id = ?", Json::array({machine_id})).get<std::string>();
}

// Seals the text to the server's public key and opens the reply with the keys made for that
// request. A reply that cannot be opened leaves empty bytes, which json() turns into null.
RawAnswer LanTest::sealed_exchange(const std::string& text) {
    net::ChannelKeys keys;
    std::optional<std::string> sealed = net::seal_request(lan_server_key(*db).public_hex(), text, keys);
    if (!sealed) return {};
    RawAnswer answer = raw_exchange(port(), *sealed);
    std::optional<std::string> opened = net::open_message(keys, answer.bytes);
    answer.bytes = opened ? *opened : std::string();
    return answer;
}

std::string LanTest::signed_request(Json request, const std::string& machine_id, int64_t ts) {
    request["machine_id"] = machine_id;
    // Signs last, when machine_id is already in place. A ts of zero means the current time; any
    // other value signs for that moment.
    net::sign_request(request, secret_of(machine_id), ts ? ts : net::unix_seconds());
    return request.dump();
}

}  // namespace orvessa::testing
