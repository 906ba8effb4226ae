// The fake model web API (see the header).
#include "tests/support/fake_model_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace orvessa::testing {

namespace {

// Bounds both the bytes collected so far and the Content-Length a client announces.
constexpr size_t kLargestRequest = 32 * 1024 * 1024;

// Appends whatever one recv delivers. False means the caller should give up: five seconds without
// data, a closed or failed connection, or more than kLargestRequest bytes collected.
bool read_some(int connection, std::string& into) {
    pollfd waiting{connection, POLLIN, 0};
    if (poll(&waiting, 1, 5000) <= 0) return false;  // a client that stalls is dropped
    char buffer[65536];
    ssize_t got = recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    into.append(buffer, static_cast<size_t>(got));
    return into.size() <= kLargestRequest;
}

// send may accept only part of the data, so the loop continues from the first unsent byte.
// MSG_NOSIGNAL turns a client that has hung up into an error return instead of a SIGPIPE that
// would end the test process.
void send_all(int connection, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t wrote = send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) return;
        sent += static_cast<size_t>(wrote);
    }
}

// The lambda takes unsigned char because std::tolower is undefined for negative char values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

FakeModelServer::FakeModelServer() {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0) throw std::runtime_error("fake model server: no socket");
    int yes = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so parallel test runs do not collide; getsockname
    // below reads back which one it chose.
    address.sin_port = 0;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 16) != 0)
        throw std::runtime_error("fake model server: cannot listen");
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The thread starts last, because serve() uses the listener as soon as it runs.
    m_thread = std::thread([this] { serve(); });
}

// The order matters: raise the flag, wait for serve() to return, and only then close the socket it
// polls. An idle server notices the flag within about 50 ms.
FakeModelServer::~FakeModelServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    close(m_listener);
}

std::string FakeModelServer::base_url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

// A fragment already scripted has its reply replaced in place, so a test can change an answer
// midway. A new one goes to the end, which matters for ties in handle().
void FakeModelServer::answer(const std::string& fragment, Reply reply) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& [known, known_reply] : m_replies)
        if (known == fragment) {
            known_reply = std::move(reply);
            return;
        }
    m_replies.emplace_back(fragment, std::move(reply));
}

// Returns a copy taken under the lock, so the caller can inspect it while the server thread keeps
// recording.
std::vector<FakeModelServer::Received> FakeModelServer::requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

// Connections are handled one after another on this single thread. The short poll timeout exists
// so that m_stop is read again even when no client connects.
void FakeModelServer::serve() {
    while (!m_stop) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0) continue;
        int connection = accept(m_listener, nullptr, nullptr);
        if (connection < 0) continue;
        handle(connection);
        close(connection);
    }
}

// Reads one request, records it and sends one reply. A client that stalls, hangs up early or
// exceeds the size limit gets no reply, and its request is not recorded.
void FakeModelServer::handle(int connection) {
    std::string data;
    size_t header_end;
    while ((header_end = data.find("\r\n\r\n")) == std::string::npos)
        if (!read_some(connection, data)) return;
    Received request;
    std::string head = data.substr(0, header_end);
    size_t line_end = head.find("\r\n");
    std::string request_line = head.substr(0, line_end);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // position 4.
    size_t first_space = request_line.find(' '), second_space = request_line.rfind(' ');
    request.method = request_line.substr(0, first_space);
    request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
    // at points to the line break before a header, hence the +2 to reach its text. A request line
    // with no headers leaves line_end at npos and skips the loop.
    for (size_t at = line_end; at != std::string::npos && at < head.size();) {
        size_t next = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t value = line.find_first_not_of(' ', colon + 1);
            // Lower-casing the name makes lookups independent of the client's spelling; a repeated
            // header keeps its last value.
            request.headers[lower(line.substr(0, colon))] = value == std::string::npos ? "" : line.substr(value);
        }
        at = next;
    }
    size_t length = request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
    if (length > kLargestRequest) return;
    // The header reads may already have brought in part of the body, so only the shortfall is
    // read. The 4 is the length of the blank-line marker.
    while (data.size() < header_end + 4 + length)
        if (!read_some(connection, data)) return;
    request.body = data.substr(header_end + 4, length);

    Reply reply{404, R"({"error":{"code":404,"message":"not found","status":"NOT_FOUND"}})"};
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t best = 0;
        // With "/models" and "/models/m1" scripted, "/v1/models/m1" gets the second reply
        // whichever was added first. Because of >=, the later entry wins between fragments of
        // equal length, and an empty fragment works as a fallback.
        for (const auto& [fragment, scripted] : m_replies)
            if (request.target.find(fragment) != std::string::npos && fragment.size() >= best) {
                best = fragment.size();
                reply = scripted;
            }
        // Recorded before the reply goes out, so a test that has its answer will find the request
        // in requests(). Unmatched requests are recorded too.
        m_requests.push_back(request);
    }
    std::string response = "HTTP/1.1 " + std::to_string(reply.status) + (reply.status < 400 ? " OK" : " Error") +
                           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(reply.body.size()) +
                           "\r\nConnection: close\r\n\r\n" + reply.body;
    send_all(connection, response);
}

std::string FakeModelServer::content_answer(const std::string& text) {
    nlohmann::json part = nlohmann::json::object();
    part["text"] = text;
    nlohmann::json candidate = nlohmann::json::object();
    candidate["content"]["parts"] = nlohmann::json::array({part});
    candidate["content"]["role"] = "model";
    nlohmann::json answer = nlohmann::json::object();
    answer["candidates"] = nlohmann::json::array({candidate});
    return answer.dump();
}

// Has no candidates field at all, so a client has to look at promptFeedback to learn why there is
// no text.
std::string FakeModelServer::blocked_answer(const std::string& reason) {
    nlohmann::json answer = nlohmann::json::object();
    answer["promptFeedback"]["blockReason"] = reason;
    return answer.dump();
}

// Adds the "models/" prefix to the given names and appends one model that can only embed, so a
// client must filter by supported method to get back the names passed in.
std::string FakeModelServer::models_answer(const std::vector<std::string>& generating_models) {
    nlohmann::json models = nlohmann::json::array();
    for (const std::string& name : generating_models)
        models.push_back({{"name", "models/" + name}, {"supportedGenerationMethods", nlohmann::json::array({"generateContent", "countTokens"})}});
    models.push_back({{"name", "models/embedding-001"}, {"supportedGenerationMethods", nlohmann::json::array({"embedContent"})}});
    nlohmann::json answer = nlohmann::json::object();
    answer["models"] = models;
    return answer.dump();
}

std::string FakeModelServer::chat_answer(const std::string& text) {
    nlohmann::json choice = nlohmann::json::object();
    choice["index"] = 0;
    choice["message"]["role"] = "assistant";
    choice["message"]["content"] = text;
    nlohmann::json answer = nlohmann::json::object();
    answer["choices"] = nlohmann::json::array({choice});
    return answer.dump();
}

}  // namespace orvessa::testing
