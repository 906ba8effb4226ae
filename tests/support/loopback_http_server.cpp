/*
 * Listens on a loopback port the kernel picks and answers one connection at a time on its own
 * thread. The constructor binds and starts the thread; serve accepts, handle parses and records
 * one request, passes it to the handler and sends the reply. The recorded requests are shared with
 * the test's threads under m_mutex. The handler runs on the server thread, so state it shares with
 * a test needs its own lock.
 */
#include "tests/support/loopback_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace orvessa::testing {
namespace {

// Checked before each read, so a head may overshoot by up to one 16 KiB chunk before the
// connection is dropped.
constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxBody = 8 * 1024 * 1024;

// Appends what arrives; false when the peer closed or two seconds passed without data.
bool read_more(int client, std::string& buffer) {
    pollfd target{client, POLLIN, 0};
    if (::poll(&target, 1, 2000) <= 0) return false;
    char chunk[16384];
    ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(got));
    return true;
}

void send_all(int client, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a client that
        // hung up show as an error here instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        default: return "Status";
    }
}

}  // namespace

// Incomplete or non-hex escapes stay as they are: "a%20b+c" gives "a b c", while "50%" and "%zz"
// come back unchanged.
std::string percent_decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still zero, so bind takes a free port and parallel test runs do not collide;
    // getsockname then tells which one.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the test HTTP server could not listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

std::vector<HttpExchange> LoopbackHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackHttpServer::clear_requests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void LoopbackHttpServer::serve() {
    while (!m_stop) {
        pollfd target{m_listener, POLLIN, 0};
        // The 50 ms limit lets the loop see m_stop soon after the destructor sets it; a blocking
        // accept would keep join waiting for a client.
        if (::poll(&target, 1, 50) <= 0) continue;
        int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        handle(client);
        ::close(client);
    }
}

void LoopbackHttpServer::handle(int client) {
    std::string buffer;
    size_t head_end;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
        // A request that stalls, closes early or exceeds the head limit is dropped here,
        // unanswered and unrecorded.
        if (buffer.size() > kMaxHead || !read_more(client, buffer)) return;
    }
    HttpExchange exchange;
    std::string head = buffer.substr(0, head_end);
    size_t line_end = head.find("\r\n");
    std::string request_line = head.substr(0, line_end);
    size_t space = request_line.find(' ');
    size_t space2 = request_line.find(' ', space + 1);
    exchange.method = request_line.substr(0, space);
    std::string target = request_line.substr(space + 1, space2 - space - 1);
    size_t question = target.find('?');
    exchange.path = percent_decode(target.substr(0, question));
    if (question != std::string::npos) {
        std::string query = target.substr(question + 1);
        size_t at = 0;
        while (at <= query.size()) {
            // Split first and decode after, so an escaped separator stays in its value:
            // "a=1%262&b" gives a = "1&2" and b = "". A repeated name keeps its last value.
            size_t amp = query.find('&', at);
            std::string pair = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
            size_t equals = pair.find('=');
            if (!pair.empty())
                exchange.query[percent_decode(pair.substr(0, equals))] =
                    equals == std::string::npos ? "" : percent_decode(pair.substr(equals + 1));
            if (amp == std::string::npos) break;
            at = amp + 1;
        }
    }
    size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
    while (at < head.size()) {
        size_t end = head.find("\r\n", at);
        std::string line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            exchange.headers[lower(line.substr(0, colon))] = value;
        }
        if (end == std::string::npos) break;
        at = end + 2;
    }
    size_t length = 0;
    if (auto found = exchange.headers.find("content-length"); found != exchange.headers.end())
        length = std::min(kMaxBody, static_cast<size_t>(std::stoull(found->second)));
    // The reads above may have brought part of the body along with the head; the 4 skips the blank
    // line that ends it. Without a Content-Length the body is empty.
    std::string body = buffer.substr(head_end + 4);
    while (body.size() < length) {
        if (!read_more(client, body)) return;
    }
    exchange.body = body.substr(0, length);
    {
        // Recorded before the handler runs, so a client that has its answer finds the request in
        // requests(). The lock ends before the handler, which may therefore call requests()
        // itself.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(exchange);
    }
    HttpReply reply = m_handler(exchange);
    std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    bool typed = false;
    for (const auto& [name, value] : reply.headers) {
        response += name + ": " + value + "\r\n";
        typed = typed || lower(name) == "content-type";
    }
    if (!typed) response += "Content-Type: application/json; charset=UTF-8\r\n";
    response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
    send_all(client, response);
}

}  // namespace orvessa::testing
