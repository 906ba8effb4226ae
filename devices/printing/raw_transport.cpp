// Raw transports: TCP (port 9100 printers), a device or file, and the CUPS spooler through `lp`.
#include "devices/printing/raw_transport.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace orvessa::devices {

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kWriteTimeoutMs = 10000;
constexpr const char* kDefaultRawPort = "9100";

std::runtime_error system_error(const std::string& what) { return std::runtime_error(what + ": " + std::strerror(errno)); }

class FdGuard {
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return m_fd; }
    void reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Waits for the socket to become writable; false on time-out.
bool wait_writable(int fd, int timeout_ms) {
    pollfd waiting{fd, POLLOUT, 0};
    int ready = 0;
    do ready = ::poll(&waiting, 1, timeout_ms);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

class TcpTransport : public RawTransport {
public:
    TcpTransport(std::string host, std::string port) : m_host(std::move(host)), m_port(std::move(port)) {}

    void send(const std::string&, std::string_view bytes) override {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (int status = ::getaddrinfo(m_host.c_str(), m_port.c_str(), &hints, &found); status != 0)
            throw std::runtime_error("printer " + m_host + ": " + ::gai_strerror(status));
        std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
        std::string last_error = "no address";
        for (addrinfo* address = found; address; address = address->ai_next) {
            FdGuard socket(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
            if (socket.get() < 0) continue;
            if (!connect_within(socket.get(), address, last_error)) continue;
            write_all(socket.get(), bytes);
            ::shutdown(socket.get(), SHUT_WR);
            return;
        }
        throw std::runtime_error("printer " + m_host + ":" + m_port + ": " + last_error);
    }

private:
    static bool connect_within(int fd, const addrinfo* address, std::string& error) {
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                error = std::strerror(errno);
                return false;
            }
            if (!wait_writable(fd, kConnectTimeoutMs)) {
                error = "connection timed out";
                return false;
            }
            int status = 0;
            socklen_t length = sizeof status;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length);
            if (status != 0) {
                error = std::strerror(status);
                return false;
            }
        }
        return true;
    }

    static void write_all(int fd, std::string_view bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!wait_writable(fd, kWriteTimeoutMs)) throw std::runtime_error("printer stopped taking data");
            } else if (n < 0 && errno != EINTR) {
                throw system_error("printer connection");
            }
        }
    }

    std::string m_host;
    std::string m_port;
};

class FileTransport : public RawTransport {
public:
    explicit FileTransport(std::filesystem::path path) : m_path(std::move(path)) {}

    void send(const std::string&, std::string_view bytes) override {
        std::ofstream out(m_path, std::ios::binary | std::ios::app);
        if (!out) throw std::runtime_error("cannot open printer device " + m_path.string());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) throw std::runtime_error("cannot write to printer device " + m_path.string());
    }

private:
    std::filesystem::path m_path;
};

// Runs a program (no shell: names from settings are never interpreted) with `input` on its standard input.
void run_with_input(const std::vector<std::string>& argv, std::string_view input) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw system_error("pipe");
    FdGuard read_end(pipe_ends[0]);
    FdGuard write_end(pipe_ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, read_end.get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error(argv[0] + ": " + std::strerror(spawned));
    read_end.reset();
    size_t written = 0;
    while (written < input.size()) {
        ssize_t n = ::write(write_end.get(), input.data() + written, input.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    write_end.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || written < input.size())
        throw std::runtime_error(argv[0] + " refused the job");
}

class SpoolerTransport : public RawTransport {
public:
    explicit SpoolerTransport(std::string queue) : m_queue(std::move(queue)) {}

    void send(const std::string& job_name, std::string_view bytes) override {
        std::vector<std::string> argv{"lp", "-s", "-o", "raw", "-t", job_name};
        if (!m_queue.empty()) argv.insert(argv.end(), {"-d", m_queue});
        run_with_input(argv, bytes);
    }

private:
    std::string m_queue;
};

}  // namespace

bool is_spooler_target(const std::string& target) {
    return target.rfind("tcp:", 0) != 0 && target.rfind("file:", 0) != 0 && target.rfind('/', 0) != 0;
}

std::unique_ptr<RawTransport> make_raw_transport(const std::string& target) {
    if (target.rfind("tcp:", 0) == 0) {
        std::string address = target.substr(4);
        std::string port = kDefaultRawPort;
        if (!address.empty() && address.front() == '[') {  // [IPv6]:port
            const size_t close = address.find(']');
            if (close != std::string::npos && close + 1 < address.size() && address[close + 1] == ':')
                port = address.substr(close + 2);
            address = address.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        } else if (const size_t colon = address.rfind(':'); colon != std::string::npos) {
            port = address.substr(colon + 1);
            address = address.substr(0, colon);
        }
        if (address.empty() || port.empty()) throw std::runtime_error("printer target needs a host: " + target);
        return std::make_unique<TcpTransport>(address, port);
    }
    if (target.rfind("file:", 0) == 0) return std::make_unique<FileTransport>(target.substr(5));
    if (target.rfind('/', 0) == 0) return std::make_unique<FileTransport>(target);
    return std::make_unique<SpoolerTransport>(target);
}

void print_file_with_system(const std::filesystem::path& file, const std::string& queue) {
    std::vector<std::string> argv{"lp", "-s"};
    if (!queue.empty()) argv.insert(argv.end(), {"-d", queue});
    argv.push_back(file.string());
    run_with_input(argv, {});
}

}  // namespace orvessa::devices
