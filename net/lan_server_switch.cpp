// The process's one LAN server and this workstation's address as other workstations reach it.
#include "net/lan_server_switch.hpp"

#include <asio.hpp>

#include <cstdlib>
#include <mutex>
#include <thread>

namespace orvessa::net {
namespace {
// turn_on() keeps this held through the whole start, so two callers cannot each create a server;
// the other methods hold it just while they use m_running.
std::mutex switch_mutex;
}

// Server and thread share one heap object because the thread works through a pointer to it.
// Destroying a std::thread that is still joinable terminates the process, so both paths that
// delete a Running join first.
struct LanServerSwitch::Running {
    LANServer server;
    std::thread serving;
    Running(Database& db, LanServerOptions options) : server(db, std::move(options)) {}
};

bool LanServerSwitch::turn_on(Database& db, LanServerOptions options) {
    std::lock_guard lock(switch_mutex);
    if (m_running) return true;
    auto* running = new Running(db, std::move(options));
    running->serving = std::thread([running] { running->server.start(); });
    if (!running->server.wait_until_listening(std::chrono::seconds(10))) {
        running->server.stop();
        running->serving.join();
        delete running;
        return false;
    }
    m_running = running;
    return true;
}

void LanServerSwitch::turn_off() {
    Running* running = nullptr;
    {
        // Only the pointer is taken under the lock. The stop and join below can wait on
        // connections, and meanwhile is_on() already answers false; a second turn_off() finds null
        // and returns.
        std::lock_guard lock(switch_mutex);
        running = m_running;
        m_running = nullptr;
    }
    if (!running) return;
    running->server.stop();
    running->serving.join();
    delete running;
}

bool LanServerSwitch::is_on() const {
    std::lock_guard lock(switch_mutex);
    return m_running && m_running->server.is_running();
}

uint16_t LanServerSwitch::port() const {
    std::lock_guard lock(switch_mutex);
    return m_running ? m_running->server.port() : 0;
}

LanServerSwitch::~LanServerSwitch() { turn_off(); }

LanServerSwitch& lan_server_switch() {
    static LanServerSwitch the_switch;
    return the_switch;
}

uint16_t configured_lan_port() {
    // Unset, empty, non-numeric or out-of-range text ends at the default: 70000 fails the range
    // check and "abc" makes stoi throw. 0 is accepted and means any free port.
    if (const char* text = std::getenv("ORVESSA_LAN_PORT"); text && *text) {
        try {
            int port = std::stoi(text);
            if (port >= 0 && port <= 65535) return static_cast<uint16_t>(port);
        } catch (...) {
        }
    }
    return kDefaultLanPort;
}

std::string outward_address() {
    try {
        // Connecting a datagram socket sends nothing; it only picks the interface a packet would leave by.
        asio::io_context io;
        asio::ip::udp::socket socket(io);
        socket.connect(asio::ip::udp::endpoint(asio::ip::make_address("8.8.8.8"), 80));
        return socket.local_endpoint().address().to_string();
    } catch (const std::exception&) {
        return "127.0.0.1";
    }
}

}  // namespace orvessa::net
