#include "tests/support/zk_terminal_simulator.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "devices/biometric/zk_protocol.hpp"

namespace orvessa::testing {

namespace zk = orvessa::devices::zk;

namespace {

// Reads exactly `count` bytes, waking every 50 ms to notice a stop; nothing on EOF, error or stop.
std::optional<std::string> read_exactly(int fd, size_t count, const std::atomic<bool>& stop) {
    std::string bytes(count, '\0');
    size_t got = 0;
    while (got < count) {
        if (stop) return std::nullopt;
        pollfd target{fd, POLLIN, 0};
        if (::poll(&target, 1, 50) <= 0) continue;
        ssize_t n = ::recv(fd, bytes.data() + got, count - got, 0);
        if (n <= 0) return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return bytes;
}

void send_all(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

uint32_t terminal_time(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    return zk::encode_time(y, mo, d, h, mi, s);
}

}  // namespace

ZkTerminalSimulator::ZkTerminalSimulator(uint32_t password, Mode mode) : m_password(password), m_mode(mode) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 4) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the terminal simulator could not listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

ZkTerminalSimulator::~ZkTerminalSimulator() {
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

void ZkTerminalSimulator::set_punches(std::vector<Punch> punches) {
    std::lock_guard lock(m_mutex);
    m_punches = std::move(punches);
}

std::string ZkTerminalSimulator::attendance_log() {
    std::lock_guard lock(m_mutex);
    std::string entries;
    uint16_t serial = 1;
    for (const Punch& punch : m_punches)
        entries += zk::attendance_entry(serial++, punch.user_id, terminal_time(punch.time), punch.punch);
    std::string log;
    zk::put_u32(log, static_cast<uint32_t>(entries.size()));
    return log + entries;
}

void ZkTerminalSimulator::serve() {
    while (!m_stop) {
        pollfd target{m_listener, POLLIN, 0};
        if (::poll(&target, 1, 50) <= 0) continue;
        int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ++m_connections;
        handle(client);
        ::close(client);
    }
}

void ZkTerminalSimulator::handle(int client) {
    const uint16_t session = static_cast<uint16_t>(0x1234 + m_connections);
    bool authorized = m_password == 0;
    for (;;) {
        auto header = read_exactly(client, zk::kHeaderSize, m_stop);
        if (!header) return;
        auto size = zk::payload_size(*header);
        if (!size || *size > zk::kMaxPayload) return;
        auto payload = read_exactly(client, *size, m_stop);
        if (!payload) return;
        auto request = zk::decode_payload(*payload);
        if (!request || m_mode == Mode::Silent) continue;
        auto reply = [&](uint16_t command, const std::string& data = {}) {
            send_all(client, zk::encode({command, session, request->reply, data}));
        };

        if (request->command == zk::kConnect) {
            reply(authorized ? zk::kAckOk : zk::kAckUnauthorized);
        } else if (request->command == zk::kAuth) {
            authorized = request->data == zk::auth_key(m_password, session);
            reply(authorized ? zk::kAckOk : zk::kAckUnauthorized);
        } else if (!authorized) {
            reply(zk::kAckUnauthorized);
        } else if (request->command == zk::kDisableDevice) {
            m_enabled = false;
            ++m_disables;
            reply(zk::kAckOk);
        } else if (request->command == zk::kEnableDevice) {
            m_enabled = true;
            reply(zk::kAckOk);
        } else if (request->command == zk::kDataWriteReadRequest) {
            std::string log = attendance_log();
            if (m_mode == Mode::DropMidRead && !m_dropped_once.exchange(true)) {
                std::string packet = zk::encode({zk::kData, session, request->reply, log});
                send_all(client, packet.substr(0, packet.size() / 2));
                return;
            }
            if (!m_buffered) {
                reply(zk::kData, log);
                continue;
            }
            std::string stat(1, '\0');
            zk::put_u32(stat, static_cast<uint32_t>(log.size()));
            zk::put_u32(stat, static_cast<uint32_t>(log.size()));
            zk::put_u32(stat, 0);
            reply(zk::kAckOk, stat);
        } else if (request->command == zk::kDataReady) {
            std::string log = attendance_log();
            std::string prepare;
            zk::put_u32(prepare, static_cast<uint32_t>(log.size()));
            zk::put_u32(prepare, 0x10);
            reply(zk::kPrepareData, prepare);
            for (size_t at = 0; at < log.size(); at += 64) reply(zk::kData, log.substr(at, 64));
            reply(zk::kAckOk);
        } else if (request->command == zk::kGetTime) {
            std::string clock;
            zk::put_u32(clock, zk::encode_time(2026, 3, 14, 9, 30, 5));
            reply(zk::kAckOk, clock);
        } else if (request->command == zk::kExit) {
            reply(zk::kAckOk);
            return;
        } else {
            reply(zk::kAckOk);  // CMD_FREE_DATA and anything else this terminal does not model
        }
    }
}

}  // namespace orvessa::testing
