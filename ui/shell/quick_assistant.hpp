// QuickAssistant: the floating assistant button, its quick dialog and the count of alerts not yet read.
#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "ui/common/outside_services.hpp"
#include "ui/common/window_context.hpp"

class QToolButton;
class QWidget;

namespace orvessa::ui {

class AssistantDialog;

class QuickAssistant : public QObject {
    Q_OBJECT
public:
    // `host` carries the button in its bottom corner and owns the dialog; `open_full_section` opens the
    // assistant's own section.
    QuickAssistant(WindowContext& context, std::function<std::string()> current_view,
                   std::function<void()> open_full_section, QWidget* host);

    // Adds the floating button when the settings switch the assistant on (once).
    void add_button_if_enabled();
    // Keeps the button in the host's corner, with the unread count in its tip.
    void place_button();
    // Opens the dialog, handing it the text waiting in the window store, and marks the alerts read.
    void open();
    // New proactive alerts: counted as unread, added to an open dialog and shown as snack bars.
    void receive(const std::vector<AssistantAlert>& alerts);

    AssistantDialog* dialog() const;
    int unread() const { return m_unread; }

private:
    WindowContext& m_context;
    std::function<std::string()> m_current_view;
    std::function<void()> m_open_full_section;
    QWidget* m_host;
    QToolButton* m_button = nullptr;
    QPointer<AssistantDialog> m_dialog;
    int m_unread = 0;
};

}  // namespace orvessa::ui
