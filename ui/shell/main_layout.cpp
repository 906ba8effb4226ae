// MainLayout: which view the window shows (approval or menu), the layout state, shortcuts and logout.
#include "ui/shell/main_layout.hpp"

#include <QHBoxLayout>
#include <QPointer>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QTimer>

#include "store/core/store.hpp"
#include "ui/shell/approval_gate.hpp"
#include "ui/shell/assistant_alerts.hpp"
#include "ui/shell/founder_message.hpp"
#include "ui/shell/main_header.hpp"
#include "ui/shell/menu.hpp"
#include "ui/shell/navigator.hpp"
#include "ui/shell/quick_assistant.hpp"
#include "ui/common/screen.hpp"
#include "ui/shell/sidebar.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/shell/warm_up.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui {

// Switches one window between a waiting screen and the working view, both held in m_root. The
// constructor applies the language first, then creates the assistant objects and the gate, because
// building either view uses them. Navigation runs through Navigator, which calls back into
// show_layout_state() to redraw the sidebar and header for the new section. Width changes come in
// through apply_width(), and logout leaves through a queued callback. While the waiting screen is
// up, the sidebar, header and navigator pointers are null, and the methods that need them do
// nothing or return an empty result.
MainLayout::MainLayout(WindowContext& context, std::function<void()> logout, QWidget* parent)
    : QFrame(parent), m_context(context), m_logout(std::move(logout)) {
    setObjectName("main_layout");
    // The callback is stored in the context, so it holds a QPointer and does nothing once this
    // layout is gone.
    m_context.open_assistant = [self = QPointer<MainLayout>(this)](const std::string& prefill) {
        if (self) self->open_gemini_assistant(prefill);
    };
    Store& db = *m_context.db;
    m_user = m_context.current_user;
    m_collapsed = db.get_setting("sidebar_collapsed", "0").value_or("0") == "1";
    std::string language = db.get_setting("language", "ar").value_or("ar");
    // A stored value other than ar or en falls back to Arabic.
    if (language != "ar" && language != "en") language = "ar";
    apply_language(language);
    m_context.language = language;

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_assistant = new QuickAssistant(
        m_context, [this] { return current_view(); }, [this] { navigate_to("gemini_assistant"); }, this);
    m_alerts = new AssistantAlerts(
        m_context, [this](const std::vector<AssistantAlert>& alerts) { m_assistant->receive(alerts); }, this);
    m_gate = std::make_unique<ApprovalGate>(m_context);
    if (m_gate->admits(m_user)) {
        build_main();
        navigate_to("dashboard");
        m_founder_due = true;
    } else {
        build_approval();
    }
}

// Defined here, where ApprovalGate is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
MainLayout::~MainLayout() = default;

// The old root is deleted later, not at once, because the call can come from the waiting screen's
// own approval callback. The pointers into it are cleared immediately so that nothing reaches
// widgets about to go, and a width of -1 makes the next apply_width() run in full.
void MainLayout::clear_root() {
    if (m_root) {
        layout()->removeWidget(m_root);
        m_root->deleteLater();
    }
    m_root = nullptr;
    m_sidebar = nullptr;
    m_header = nullptr;
    m_content = nullptr;
    m_navigator = nullptr;
    m_last_width = -1;
}

void MainLayout::build_approval() {
    clear_root();
    m_awaiting_approval = true;
    auto approved = [this] {
        build_main();
        navigate_to("dashboard");
    };
    m_root = m_gate->make_waiting_screen(approved, [this] { logout(); }, this);
    layout()->addWidget(m_root);
}

// The sidebar, header and content pointers must be set before apply_width() at the end, because
// show_layout_state() tests only m_sidebar and then uses the other two as well.
void MainLayout::build_main() {
    clear_root();
    m_awaiting_approval = false;
    m_root = new QWidget(this);
    auto* row = new QHBoxLayout(m_root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    Sidebar::Actions actions{[this](const std::string& section) { navigate_to(section); }, [this] { logout(); }};
    m_sidebar = new Sidebar(*m_context.db, m_user, m_gate->device(), std::move(actions), m_root);
    row->addWidget(m_sidebar);

    auto* body = new QWidget(m_root);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    std::string currency = m_context.db->get_setting("currency", "₪").value_or("₪");
    m_header = new MainHeader(currency, [this] { toggle_sidebar(); }, body);
    column->addWidget(m_header);

    m_content = new QWidget(body);
    auto* content_layout = new QVBoxLayout(m_content);
    m_navigator = new Navigator(m_context, [this] { show_layout_state(); }, m_content);
    content_layout->addWidget(m_navigator);
    column->addWidget(m_content, 1);
    row->addWidget(body, 1);
    layout()->addWidget(m_root);

    m_assistant->add_button_if_enabled();
    m_last_width = -1;
    apply_width(content_width());
}

int MainLayout::content_width() const {
    // The window's width: this layout may not have its final size yet while it is being built.
    return window() ? window()->width() : width();
}

// Navigator has already recorded the new section when it calls this, so current_view() names the
// section being opened, not the one being left.
void MainLayout::show_layout_state() {
    if (!m_sidebar) return;
    m_sidebar->rebuild(m_collapsed, m_collapsed ? m_metrics.sidebar_collapsed : m_metrics.sidebar_expanded,
                       current_view());
    m_header->show_state(current_view(), m_metrics, m_collapsed);
    int pad = m_metrics.content_padding;
    m_content->layout()->setContentsMargins(pad, pad, pad, pad);
}

void MainLayout::toggle_sidebar() {
    m_collapsed = !m_collapsed;
    try {
        // A failed save is only logged; the sidebar still toggles in this window.
        m_context.db->set_setting("sidebar_collapsed", m_collapsed ? "1" : "0");
    } catch (const std::exception& error) {
        log::debug("SIDEBAR_STATE_ERR", error.what());
    }
    show_layout_state();
}

// Goes on only when the compact or small flag flips, or after clear_root() or build_main() has set
// m_last_width to -1. Other resizes return early, which spares a sidebar rebuild at every step of
// a drag.
void MainLayout::apply_width(int width) {
    ResponsiveMetrics next = responsive_metrics(width);
    bool changed = m_last_width < 0 || next.compact != m_metrics.compact || next.small != m_metrics.small;
    if (!changed) return;
    m_last_width = width;
    // Compared before m_metrics is replaced. The sidebar collapses only on the step into small, so
    // a user who expands it there keeps it expanded through further resizes within small. This
    // collapse is not written to the settings.
    bool entering_small = next.small && !m_metrics.small;
    m_metrics = next;
    if (entering_small) m_collapsed = true;
    show_layout_state();
    m_assistant->place_button();
}

void MainLayout::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (m_mounted && m_sidebar) apply_width(content_width());
    m_assistant->place_button();
}

void MainLayout::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (m_mounted) return;
    // Set before the work, so the steps below run on the first show only, even when one of them
    // throws.
    m_mounted = true;
    try {
        if (m_sidebar) apply_width(content_width());
        m_assistant->place_button();
        if (m_founder_due && m_user) show_founder_message_if_due(m_context, *m_user, this);
        m_founder_due = false;
        start_warm_up(m_context.db, m_context.actor(), this);
        m_alerts->start();
    } catch (const std::exception& error) {
        log::debug("LAYOUT_MOUNT_ERR", error.what());
    }
}

void MainLayout::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) show_layout_state();
}

const std::string& MainLayout::current_view() const {
    static const std::string none;
    return m_navigator ? m_navigator->current() : none;
}

Screen* MainLayout::current_view_object() const { return m_navigator ? m_navigator->current_screen() : nullptr; }

std::vector<std::string> MainLayout::menu_keys() const {
    return m_sidebar ? m_sidebar->menu_keys() : std::vector<std::string>{};
}

bool MainLayout::menu_contains(const std::string& section) const { return m_sidebar && m_sidebar->contains(section); }

bool MainLayout::date_chip_visible() const { return m_header && m_header->date_chip_visible(); }

int MainLayout::screens_built(const std::string& section) const {
    return m_navigator ? m_navigator->screens_built(section) : 0;
}

AssistantDialog* MainLayout::assistant_dialog() const { return m_assistant->dialog(); }
int MainLayout::assistant_unread() const { return m_assistant->unread(); }

void MainLayout::navigate_to(std::string section) {
    if (!m_navigator) return;
    m_navigator->navigate_to(std::move(section));
    update();
}

bool MainLayout::on_keyboard_event(QKeyEvent* event) {
    const std::string& current = current_view();
    Screen* screen = current_view_object();
    // These two sections get the key first and their answer is final, so Ctrl+P or F2 pressed
    // there does not reach the shortcut table below.
    if ((current == "quick_orders" || current == "pos") && screen) return screen->handle_keyboard(event);
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    bool shift = event->modifiers() & Qt::ShiftModifier;
    if (current == "products" && event->key() == Qt::Key_F1 && !ctrl && !shift && screen)
        return screen->show_add_dialog();
    std::string section = section_for_shortcut(event->key(), ctrl, shift);
    // A shortcut opens only what the user's menu lists: F8 without an employees entry returns
    // false, and the key counts as unused.
    if (section.empty() || !menu_contains(section)) return false;
    if (section == "gemini_assistant") {
        // Called without a text, this also clears a prefill left from an earlier call.
        open_gemini_assistant();
    } else {
        navigate_to(section);
    }
    return true;
}

void MainLayout::open_gemini_assistant(const std::string& prefill) {
    m_context.gemini_prefill = prefill;
    navigate_to("gemini_assistant");
}

void MainLayout::open_quick_assistant() { m_assistant->open(); }

void MainLayout::logout() {
    if (m_navigator) m_navigator->release_cached_screens();
    m_context.current_user.reset();
    // Queued so that the handler that started the logout returns first. With this layout as the
    // context object, the call is dropped if the layout is deleted before it runs.
    if (m_logout) QTimer::singleShot(0, this, m_logout);
}

}  // namespace orvessa::ui
