// A fake model web API on loopback for the assistant's tests: a real HTTP server that answers the
// generateContent, models-list and chat-completions formats with scripted replies and records every request.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvessa::testing {

class FakeModelServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };
    struct Received {
        std::string method;
        std::string target;                          // path and query, as sent
        std::map<std::string, std::string> headers;  // names lower-cased
        std::string body;
    };

    FakeModelServer();  // listens on 127.0.0.1, an ephemeral port
    ~FakeModelServer();
    FakeModelServer(const FakeModelServer&) = delete;
    FakeModelServer& operator=(const FakeModelServer&) = delete;

    std::string base_url() const;  // http://127.0.0.1:PORT

    // The reply to requests whose target contains `fragment`; the longest matching fragment wins, and a
    // request nothing matches gets 404.
    void answer(const std::string& fragment, Reply reply);
    std::vector<Received> requests() const;

    // Bodies in the web API's formats.
    static std::string content_answer(const std::string& text);  // one candidate, one text part
    static std::string blocked_answer(const std::string& reason);
    static std::string models_answer(const std::vector<std::string>& generating_models);
    static std::string chat_answer(const std::string& text);

private:
    void serve();
    void handle(int connection);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<std::pair<std::string, Reply>> m_replies;
    std::vector<Received> m_requests;
    std::thread m_thread;
};

}  // namespace orvessa::testing
