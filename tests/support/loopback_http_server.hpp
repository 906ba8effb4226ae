// A small HTTP/1.1 server on loopback for tests of our HTTP clients: one request per connection, handled by
// a function, every request recorded.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvessa::testing {

struct HttpExchange {
    std::string method;
    std::string path;                            // without the query, percent-decoded
    std::map<std::string, std::string> query;    // decoded
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<HttpReply(const HttpExchange&)>;
    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<HttpExchange> requests() const;
    void clear_requests();

private:
    void serve();
    void handle(int client);

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<HttpExchange> m_requests;
    std::thread m_thread;
};

std::string percent_decode(const std::string& text);

}  // namespace orvessa::testing
