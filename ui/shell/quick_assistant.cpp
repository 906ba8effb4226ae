// The button floats over the host rather than sitting in a layout, so the host places it on every resize.
#include "ui/shell/quick_assistant.hpp"

#include <QToolButton>

#include "store/core/store.hpp"
#include "ui/shell/assistant_dialog.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

// Runs the floating button, its unread count and the quick dialog on top of the host widget.
// Alerts reach receive(), which counts them and shows each as a snack; open() resets the count,
// builds the dialog on first use and hands it any waiting prefill. Both call place_button(), which
// also writes the count into the button's tip.
QuickAssistant::QuickAssistant(WindowContext& context, std::function<std::string()> current_view,
                               std::function<void()> open_full_section, QWidget* host)
    : QObject(host), m_context(context), m_current_view(std::move(current_view)),
      m_open_full_section(std::move(open_full_section)), m_host(host) {}

void QuickAssistant::add_button_if_enabled() {
    // A second call, as when the main view is built again, keeps the existing button.
    if (m_button || m_context.db->get_setting("gemini_enabled", "0").value_or("0") != "1") return;
    m_button = new QToolButton(m_host);
    m_button->setObjectName("assistant_button");
    m_button->setText("✨");
    m_button->setFixedSize(56, 56);
    connect(m_button, &QToolButton::clicked, this, [this] { open(); });
}

void QuickAssistant::place_button() {
    if (!m_button) return;
    // Keeps 18 pixels from the right and bottom edges: in a host of 1200 by 800 the 56-pixel
    // button goes to 1126, 726.
    m_button->move(m_host->width() - m_button->width() - 18, m_host->height() - m_button->height() - 18);
    // Raised each time, because a sibling view created later would otherwise cover it.
    m_button->raise();
    QString tip = pair_text("مساعد Gemini", "Gemini Assistant");
    // The number stops at 99, so 150 unread alerts show as (99).
    if (m_unread > 0) tip += QString(" (%1)").arg(m_unread > 99 ? QString("99") : QString::number(m_unread));
    m_button->setToolTip(tip);
}

AssistantDialog* QuickAssistant::dialog() const { return m_dialog; }

void QuickAssistant::open() {
    if (!m_dialog) {
        m_dialog = new AssistantDialog(*m_context.db, m_context.assistant, m_current_view, m_open_full_section, m_host);
    }
    m_unread = 0;
    place_button();
    if (!m_context.gemini_prefill.empty()) {
        m_dialog->set_input(qs(m_context.gemini_prefill));
        // Cleared once used, so the next opening does not put the old text back.
        m_context.gemini_prefill.clear();
    }
    m_dialog->show();
    m_dialog->raise();
}

void QuickAssistant::receive(const std::vector<AssistantAlert>& alerts) {
    for (const AssistantAlert& alert : alerts) {
        ++m_unread;
        if (m_dialog) m_dialog->add_entry(alert.message, false);
        show_snack(m_host, qs(alert.message), alert.level == "critical" ? SnackKind::Failure : SnackKind::Info);
    }
    place_button();
}

}  // namespace orvessa::ui
