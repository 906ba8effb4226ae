// Loopback printer for the transport tests.
#include "tests/devices/printing/loopback_printer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace orvessa::testing {

namespace {

int bound_socket(uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind a loopback socket");
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

LoopbackPrinter::LoopbackPrinter() {
    m_listener = bound_socket(m_port);
    ::listen(m_listener, 8);
    m_thread = std::thread([this] { serve(); });
}

LoopbackPrinter::~LoopbackPrinter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_thread.join();
    ::close(m_listener);
}

void LoopbackPrinter::serve() {
    while (true) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
        }
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0) continue;
        std::string job;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(connection, buffer, sizeof buffer)) > 0) job.append(buffer, static_cast<size_t>(n));
        ::close(connection);
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        m_changed.notify_all();
    }
}

std::vector<std::string> LoopbackPrinter::wait_for_jobs(size_t count) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_jobs.size() >= count; });
    return m_jobs;
}

std::vector<std::string> LoopbackPrinter::jobs() {
    std::lock_guard lock(m_mutex);
    return m_jobs;
}

uint16_t refused_port() {
    uint16_t port = 0;
    int fd = bound_socket(port);
    ::close(fd);  // bound once, now closed: nothing listens there
    return port;
}

}  // namespace orvessa::testing
