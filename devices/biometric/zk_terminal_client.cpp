#include "devices/biometric/zk_terminal_client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "devices/biometric/zk_protocol.hpp"

namespace orvessa::devices {

namespace {

using SteadyClock = std::chrono::steady_clock;

class TerminalFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string seconds_text(double seconds) {
    std::string text = std::to_string(seconds);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// One TCP session with the terminal: the socket, the session id it gave and the running reply number.
class Session {
public:
    explicit Session(const hr::TerminalEndpoint& endpoint)
        : m_endpoint(endpoint),
          m_timeout(std::chrono::duration_cast<SteadyClock::duration>(
              std::chrono::duration<double>(endpoint.timeout_seconds))) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (m_socket >= 0) ::close(m_socket);
    }

    // TCP connection, CMD_CONNECT, and CMD_AUTH when the terminal asks for its communication key.
    void open() {
        connect_socket();
        zk::Packet reply = exchange(zk::kConnect, {});
        m_session = reply.session;
        if (reply.command == zk::kAckUnauthorized) {
            reply = exchange(zk::kAuth, zk::auth_key(static_cast<uint32_t>(m_endpoint.password), m_session));
            if (reply.command != zk::kAckOk) throw TerminalFailure("كلمة مرور جهاز البصمة غير صحيحة");
        } else if (reply.command != zk::kAckOk) {
            throw TerminalFailure("رفض الجهاز طلب الاتصال");
        }
    }

    // Sends a command and waits for the reply that carries its reply number.
    zk::Packet exchange(uint16_t command, const std::string& data) {
        send_packet(command, data);
        zk::Packet reply = receive();
        ++m_reply;
        return reply;
    }

    void send_packet(uint16_t command, const std::string& data) {
        std::string bytes = zk::encode({command, m_session, m_reply, data});
        auto deadline = SteadyClock::now() + m_timeout;
        size_t sent = 0;
        while (sent < bytes.size()) {
            wait_for(POLLOUT, deadline);
            ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) throw TerminalFailure("انقطع الاتصال بجهاز البصمة");
            sent += static_cast<size_t>(n);
        }
    }

    zk::Packet receive() {
        auto deadline = SteadyClock::now() + m_timeout;
        std::string header = read_exactly(zk::kHeaderSize, deadline);
        auto size = zk::payload_size(header);
        if (!size || *size < zk::kPayloadHead || *size > zk::kMaxPayload)
            throw TerminalFailure("رد غير مفهوم من جهاز البصمة");
        auto packet = zk::decode_payload(read_exactly(*size, deadline));
        if (!packet) throw TerminalFailure("رد تالف من جهاز البصمة (المجموع الاختباري)");
        if (packet->reply != m_reply) throw TerminalFailure("رد غير متوقع من جهاز البصمة");
        return *packet;
    }

    // The attendance log, sent at once for a small log or through the terminal's data buffer for a large one.
    std::string read_attendance_data() {
        send_packet(zk::kDataWriteReadRequest, zk::attendance_request());
        zk::Packet reply = receive();
        ++m_reply;
        if (reply.command == zk::kData) return reply.data;
        if (reply.command != zk::kAckOk || reply.data.size() < 5)
            throw TerminalFailure("تعذر قراءة سجلات الحضور من الجهاز");
        uint32_t size = zk::get_u32(reply.data, 1);
        if (size > zk::kMaxPayload) throw TerminalFailure("رد غير مفهوم من جهاز البصمة");
        std::string ready;
        zk::put_u32(ready, 0);
        zk::put_u32(ready, size);
        send_packet(zk::kDataReady, ready);
        std::string data;
        for (;;) {
            zk::Packet part = receive();
            if (part.command == zk::kPrepareData) continue;
            if (part.command == zk::kData) data += part.data;
            else if (part.command == zk::kAckOk) break;
            else throw TerminalFailure("تعذر قراءة سجلات الحضور من الجهاز");
        }
        ++m_reply;
        if (data.size() != size) throw TerminalFailure("انقطع الاتصال أثناء قراءة السجلات");
        exchange(zk::kFreeData, {});
        return data;
    }

private:
    void connect_socket() {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        std::string port = std::to_string(m_endpoint.port);
        if (::getaddrinfo(m_endpoint.address.c_str(), port.c_str(), &hints, &found) != 0 || !found)
            throw TerminalFailure("عنوان جهاز البصمة غير صالح: " + m_endpoint.address);
        auto deadline = SteadyClock::now() + m_timeout;
        std::string reason = "تعذر الوصول إلى " + m_endpoint.address + ":" + port;
        for (addrinfo* at = found; at; at = at->ai_next) {
            int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
            if (fd < 0) continue;
            if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0 || errno == EINPROGRESS) {
                m_socket = fd;
                try {
                    wait_for(POLLOUT, deadline);
                    int error = 0;
                    socklen_t length = sizeof error;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                    if (error == 0) break;
                    reason += " (" + std::string(std::strerror(error)) + ")";
                } catch (const TerminalFailure& failure) {
                    reason = failure.what();
                }
            }
            ::close(fd);
            m_socket = -1;
        }
        ::freeaddrinfo(found);
        if (m_socket < 0) throw TerminalFailure(reason);
    }

    void wait_for(short events, SteadyClock::time_point deadline) {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0)
                throw TerminalFailure("انتهت مهلة الاتصال بجهاز البصمة (" + seconds_text(m_endpoint.timeout_seconds) +
                                      " ث)");
            pollfd target{m_socket, events, 0};
            int ready = ::poll(&target, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) throw TerminalFailure("انقطع الاتصال بجهاز البصمة");
            if (ready > 0) return;
        }
    }

    std::string read_exactly(size_t count, SteadyClock::time_point deadline) {
        std::string bytes(count, '\0');
        size_t got = 0;
        while (got < count) {
            wait_for(POLLIN, deadline);
            ssize_t n = ::recv(m_socket, bytes.data() + got, count - got, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) throw TerminalFailure("انقطع الاتصال بجهاز البصمة");
            got += static_cast<size_t>(n);
        }
        return bytes;
    }

    hr::TerminalEndpoint m_endpoint;
    SteadyClock::duration m_timeout;
    int m_socket = -1;
    uint16_t m_session = 0;
    uint16_t m_reply = 0;
};

// Enable and disconnect, ignoring errors; returns whether the terminal acknowledged the enable.
bool enable_and_leave(Session& session) {
    bool enabled = false;
    try {
        enabled = session.exchange(zk::kEnableDevice, {}).command == zk::kAckOk;
        session.exchange(zk::kExit, {});
    } catch (const std::exception&) {
    }
    return enabled;
}

// A terminal left disabled stops taking punches: when the session broke before the enable, a fresh one does it.
void restore(Session& session, const hr::TerminalEndpoint& endpoint) {
    if (enable_and_leave(session)) return;
    try {
        Session again(endpoint);
        again.open();
        enable_and_leave(again);
    } catch (const std::exception&) {
    }
}

}  // namespace

std::vector<hr::TerminalRecord> read_zk_attendance(const hr::TerminalEndpoint& endpoint) {
    Session session(endpoint);
    session.open();
    std::vector<hr::TerminalRecord> records;
    try {
        session.exchange(zk::kDisableDevice, {});  // a terminal that refuses is read all the same
        records = zk::parse_attendance(session.read_attendance_data());
    } catch (...) {
        restore(session, endpoint);
        throw;
    }
    restore(session, endpoint);
    return records;
}

std::string probe_zk_terminal(const hr::TerminalEndpoint& endpoint) {
    Session session(endpoint);
    session.open();
    zk::Packet reply = session.exchange(zk::kGetTime, {});
    try {
        session.exchange(zk::kExit, {});
    } catch (const std::exception&) {
    }
    if (reply.command != zk::kAckOk || reply.data.size() < 4) throw TerminalFailure("لم يرسل الجهاز ساعته");
    return zk::decode_time(zk::get_u32(reply.data, 0));
}

void install_zk_terminal_client() { hr::set_terminal_reader(read_zk_attendance); }

}  // namespace orvessa::devices
