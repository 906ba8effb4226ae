/*
 * Keeps stock requests in a map keyed by product and hands them to the sender from one background
 * thread. Callers store a request under the mutex and signal the condition variable; the worker
 * wakes, lets the settle time pass, takes the whole map and sends it with the mutex released. The
 * stop flag ends the loop between batches, and requests still waiting at that point are dropped.
 */
#include "net/webstore/stock_push_queue.hpp"

#include <exception>
#include <string>

#include "store/core/log.hpp"

namespace orvessa::net {

StockPushQueue::StockPushQueue(Sender sender, std::chrono::milliseconds settle)
    : m_sender(std::move(sender)), m_settle(settle) {}

StockPushQueue::~StockPushQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

void StockPushQueue::enqueue(StockPush push) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stop) return;
        int64_t product_id = push.product_id;
        m_pending.insert_or_assign(product_id, std::move(push));
        // The thread starts with the first request, so a queue that is never used costs no thread.
        if (!m_worker.joinable()) m_worker = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

bool StockPushQueue::wait_idle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // An empty map is not enough: during a send the batch has already left it, and only m_sending
    // shows the work.
    return m_changed.wait_for(lock, timeout, [this] { return m_pending.empty() && !m_sending; });
}

void StockPushQueue::run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_stop || !m_pending.empty(); });
        if (m_stop) return;
        // Sales of a burst land in the queue meanwhile and replace each other per product.
        m_changed.wait_for(lock, m_settle, [this] { return m_stop; });
        if (m_stop) return;
        std::map<int64_t, StockPush> batch;
        // Swapping under the lock empties the queue, so a request that arrives during the send
        // waits for the next batch.
        batch.swap(m_pending);
        m_sending = true;
        // The sender runs unlocked, so a slow send never holds up enqueue.
        lock.unlock();
        for (const auto& [product_id, push] : batch) {
            try {
                m_sender(push);
            } catch (const std::exception& error) {
                log::debug("ECOMMERCE_STOCK_PUSH_ERR", "product " + std::to_string(product_id) + ": " + error.what());
            }
        }
        lock.lock();
        m_sending = false;
        m_changed.notify_all();
    }
}

}  // namespace orvessa::net
