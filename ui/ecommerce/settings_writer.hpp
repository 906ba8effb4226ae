// Saves settings on workers as they are typed: writes run one at a time, and a value overtaken by a later
// edit of the same key is not written, so the last edit always wins whatever order the workers run in.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "store/core/actor.hpp"

class QObject;

namespace orvessa {
class Store;
}

namespace orvessa::ui {

class SettingsWriter {
public:
    SettingsWriter(Store* store, Actor actor) : m_store(store), m_actor(std::move(actor)) {}

    // `done` runs on the UI thread (while `receiver` lives) with the failure text, empty on success.
    void save(QObject* receiver, const std::string& key, const std::string& value,
              std::function<void(const std::string& failure)> done);

private:
    struct Order {
        std::mutex mutex;
        std::map<std::string, uint64_t> latest;
    };
    Store* m_store;
    Actor m_actor;
    uint64_t m_sequence = 0;
    std::shared_ptr<Order> m_order = std::make_shared<Order>();
};

}  // namespace orvessa::ui
