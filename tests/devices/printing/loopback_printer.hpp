// A network receipt printer on loopback: accepts connections and keeps each one's bytes as a job.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvessa::testing {

class LoopbackPrinter {
public:
    LoopbackPrinter();
    ~LoopbackPrinter();

    std::string target() const { return "tcp:127.0.0.1:" + std::to_string(m_port); }
    // Waits (up to 10 s) until `count` jobs have been received whole; returns the jobs received so far.
    std::vector<std::string> wait_for_jobs(size_t count);
    std::vector<std::string> jobs();

private:
    void serve();

    int m_listener = -1;
    uint16_t m_port = 0;
    bool m_stopping = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_jobs;
    std::thread m_thread;
};

// A loopback port with nobody listening: connections to it are refused.
uint16_t refused_port();

}  // namespace orvessa::testing
