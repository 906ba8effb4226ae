#include "ui/common/window_messages.hpp"

#include <vector>

namespace orvessa::ui {

int64_t WindowMessages::subscribe(Listener listener) {
    const int64_t id = m_next++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void WindowMessages::unsubscribe(int64_t id) { m_listeners.erase(id); }

void WindowMessages::publish(const std::string& message) const {
    // A listener may unsubscribe (its screen closing) while the message goes round.
    std::vector<Listener> listeners;
    for (const auto& [id, listener] : m_listeners) listeners.push_back(listener);
    for (const Listener& listener : listeners) listener(message);
}

}  // namespace orvessa::ui
