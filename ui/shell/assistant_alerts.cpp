// The interval is read again at every check, so a change in the settings applies from the next one.
#include "ui/shell/assistant_alerts.hpp"

#include <QTimer>
#include <algorithm>

#include "store/core/store.hpp"
#include "ui/common/background.hpp"

namespace orvessa::ui {

// Polls the assistant on a timer and delivers the alerts whose key has not come before. check()
// reads the settings, sets the next delay and, if alerts are on, fetches them in the background;
// m_seen remembers delivered keys for this object's lifetime.
AssistantAlerts::AssistantAlerts(WindowContext& context,
                                 std::function<void(const std::vector<AssistantAlert>&)> deliver, QObject* parent)
    : QObject(parent), m_context(context), m_deliver(std::move(deliver)) {}

void AssistantAlerts::start() {
    if (m_timer) return;
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer->start(30 * 1000);
    QTimer::singleShot(0, this, [this] { check(); });
}

void AssistantAlerts::check() {
    Store& db = *m_context.db;
    int pause = 600;
    bool active = false;
    try {
        active = db.get_setting("gemini_enabled", "0").value_or("0") == "1" &&
                 db.get_setting("gemini_proactive_alerts", "1").value_or("1") == "1";
        // Minutes become seconds held between 60 and 3600: "10" gives 600, "0" gives 60 and "90"
        // gives 3600. Text that is no number throws and gives 120.
        pause = std::clamp(std::stoi(db.get_setting("gemini_alert_interval_minutes", "10").value_or("10")) * 60, 60, 3600);
    } catch (const std::exception&) {
        pause = 120;
    }
    // Set before the early return, so alerts switched on later are noticed.
    m_timer->start(pause * 1000);
    if (!active) return;
    auto service = m_context.assistant;
    run_in_background(this, [this, service]() -> std::function<void()> {
        auto alerts = service->get_proactive_alerts(5);
        return [this, alerts] {
            std::vector<AssistantAlert> fresh;
            for (const AssistantAlert& alert : alerts)
                if (!alert.key.empty() && m_seen.insert(alert.key).second) fresh.push_back(alert);
            m_deliver(fresh);
        };
    });
}

}  // namespace orvessa::ui
