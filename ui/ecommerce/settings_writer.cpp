/*
 * Each save takes the next sequence number and records it as the latest for its key; the worker
 * compares the two before it writes.
 */
#include "ui/ecommerce/settings_writer.hpp"

#include <nlohmann/json.hpp>

#include "store/core/store.hpp"
#include "ui/common/background.hpp"

namespace orvessa::ui {

void SettingsWriter::save(QObject* receiver, const std::string& key, const std::string& value,
                          std::function<void(const std::string&)> done) {
    uint64_t sequence = ++m_sequence;
    {
        std::lock_guard lock(m_order->mutex);
        m_order->latest[key] = sequence;
    }
    Store* store = m_store;
    Actor actor = m_actor;
    std::shared_ptr<Order> order = m_order;
    run_in_background(receiver, [=]() -> std::function<void()> {
        std::string failure;
        {
            std::lock_guard lock(order->mutex);
            // Typing "a" then "ab" records 1, then 2; if worker 1 comes late, it finds 2 and
            // leaves. The lock covers check and write together, so no other write slips between
            // them.
            if (order->latest[key] != sequence) return [] {};  // a later edit of this key writes instead
            try {
                store->call(actor, "set_setting", Json::array({key, value}), Json::object());
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }
        return [done, failure] { done(failure); };
    });
}

}  // namespace orvessa::ui
