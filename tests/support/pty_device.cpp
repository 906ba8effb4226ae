// Pseudo-terminal pair for the serial device tests.
#include "tests/support/pty_device.hpp"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace orvessa::testing {

PtyDevice::PtyDevice() {
    char name[256] = {};
    if (::openpty(&m_device, &m_terminal, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    // Raw mode turns off echo, line buffering and newline translation, so device bytes pass
    // unchanged and what the test writes is not echoed back to it.
    termios raw{};
    ::tcgetattr(m_terminal, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_terminal, TCSANOW, &raw);
    m_port = name;
}

PtyDevice::~PtyDevice() {
    ::close(m_terminal);
    ::close(m_device);
}

std::string PtyDevice::read(size_t count, int timeout_ms) {
    std::string received;
    // One deadline covers the whole call, so data arriving in small pieces does not extend the
    // wait; on a timeout the caller gets what has come so far.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (received.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd waiting{m_device, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[256];
        // Never takes more than the caller still wants: with count 10 and 7 received, at most 3
        // are read and the rest stays for the next call.
        const ssize_t n = ::read(m_device, buffer, std::min(sizeof buffer, count - received.size()));
        if (n > 0) received.append(buffer, static_cast<size_t>(n));
    }
    return received;
}

void PtyDevice::write(const std::string& bytes) {
    if (::write(m_device, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("pty write failed");
}

}  // namespace orvessa::testing
