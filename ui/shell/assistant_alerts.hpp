// AssistantAlerts: asks the assistant for proactive alerts now and then, while the settings switch them on.
#pragma once
#include <QObject>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui/common/outside_services.hpp"
#include "ui/common/window_context.hpp"

class QTimer;

namespace orvessa::ui {

class AssistantAlerts : public QObject {
    Q_OBJECT
public:
    // `deliver` gets the alerts not seen before from each answer (possibly none), on the UI thread.
    AssistantAlerts(WindowContext& context, std::function<void(const std::vector<AssistantAlert>&)> deliver,
                    QObject* parent);

    // Checks at once and then at the interval the settings give; a second call changes nothing.
    void start();

private:
    void check();

    WindowContext& m_context;
    std::function<void(const std::vector<AssistantAlert>&)> m_deliver;
    QTimer* m_timer = nullptr;
    std::set<std::string> m_seen;
};

}  // namespace orvessa::ui
