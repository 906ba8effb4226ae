// A fingerprint terminal on loopback that speaks the terminal's TCP protocol, for testing our client on real
// sockets: a password check, a stored list of punches, disable/enable, and two failure modes.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvessa::testing {

class ZkTerminalSimulator {
public:
    enum class Mode {
        Normal,
        Silent,        // accepts the connection and never answers
        DropMidRead,   // closes the connection halfway through the first attendance read
    };
    struct Punch {
        std::string user_id;
        std::string time;  // YYYY-MM-DD HH:MM:SS
        uint8_t punch = 0;
    };

    explicit ZkTerminalSimulator(uint32_t password = 0, Mode mode = Mode::Normal);
    ~ZkTerminalSimulator();
    ZkTerminalSimulator(const ZkTerminalSimulator&) = delete;
    ZkTerminalSimulator& operator=(const ZkTerminalSimulator&) = delete;

    int port() const { return m_port; }
    void set_punches(std::vector<Punch> punches);
    // Sends the log through the terminal's data buffer (as terminals do for large logs) instead of at once.
    void set_buffered(bool buffered) { m_buffered = buffered; }

    bool enabled() const { return m_enabled; }
    int disable_count() const { return m_disables; }
    int connections() const { return m_connections; }

private:
    void serve();
    void handle(int client);
    std::string attendance_log();

    uint32_t m_password;
    Mode m_mode;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_buffered{false};
    std::atomic<bool> m_dropped_once{false};
    std::atomic<int> m_disables{0};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    std::vector<Punch> m_punches;
    std::thread m_thread;
};

}  // namespace orvessa::testing
