// The one worker that pushes product stock to the web store: a queue that keeps only the latest request per
// product and waits a moment for more, so a burst of sales sends one request per product and no sale waits.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "store/core/actor.hpp"

namespace orvessa::net {

struct StockPush {
    Actor actor;
    int64_t product_id = 0;
    std::optional<double> stock;  // none: the product's stock when the push is sent
    bool after_sale = false;      // pushed by a sale (only while the automatic push is on)
};

class StockPushQueue {
public:
    using Sender = std::function<void(const StockPush&)>;
    StockPushQueue(Sender sender, std::chrono::milliseconds settle);
    ~StockPushQueue();
    StockPushQueue(const StockPushQueue&) = delete;
    StockPushQueue& operator=(const StockPushQueue&) = delete;

    // Returns at once; a later request for the same product replaces this one while it waits.
    void enqueue(StockPush push);
    // True when nothing waits or is being sent, within `timeout` (tests and shutdown).
    bool wait_idle(std::chrono::milliseconds timeout);

private:
    void run();

    Sender m_sender;
    std::chrono::milliseconds m_settle;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<int64_t, StockPush> m_pending;
    bool m_sending = false;
    bool m_stop = false;
    std::thread m_worker;
};

}  // namespace orvessa::net
