// A window's message channel: screens of one window publish short JSON texts ("cart_update", ...) and
// others subscribe, without knowing each other. Used on the UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace orvessa::ui {

class WindowMessages {
public:
    using Listener = std::function<void(const std::string& message)>;

    // Returns the subscription's id, for unsubscribe.
    int64_t subscribe(Listener listener);
    void unsubscribe(int64_t id);
    void publish(const std::string& message) const;
    bool has_listeners() const { return !m_listeners.empty(); }

private:
    int64_t m_next = 1;
    std::map<int64_t, Listener> m_listeners;
};

}  // namespace orvessa::ui
