// MainLayout: the main window after login. It puts together the sidebar, the header and the navigator's
// content area (or the approval screen while the workstation waits), the responsive rules and the shortcuts.
#pragma once
#include <QFrame>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/shell/responsive_metrics.hpp"
#include "ui/common/window_context.hpp"

class QKeyEvent;

namespace orvessa::ui {

class ApprovalGate;
class AssistantAlerts;
class AssistantDialog;
class MainHeader;
class Navigator;
class QuickAssistant;
class Screen;
class Sidebar;

class MainLayout : public QFrame {
    Q_OBJECT
public:
    // `logout` returns the window to the login screen.
    MainLayout(WindowContext& context, std::function<void()> logout, QWidget* parent = nullptr);
    ~MainLayout() override;

    void navigate_to(std::string section);
    // The section shortcuts; true when the key was used.
    bool on_keyboard_event(QKeyEvent* event);
    // Opens the assistant section, handing it an optional text to start with.
    void open_gemini_assistant(const std::string& prefill = "");
    // The floating button's quick dialog (shown only when the assistant is switched on).
    void open_quick_assistant();
    void logout();

    const std::string& current_view() const;
    Screen* current_view_object() const;
    std::vector<std::string> menu_keys() const;
    bool menu_contains(const std::string& section) const;
    bool sidebar_collapsed() const { return m_collapsed; }
    bool awaiting_approval() const { return m_awaiting_approval; }
    bool date_chip_visible() const;
    int screens_built(const std::string& section) const;
    // Applies the responsive rules for a content width (the resize handler calls it).
    void apply_width(int width);
    void toggle_sidebar();
    AssistantDialog* assistant_dialog() const;
    int assistant_unread() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int content_width() const;
    void build_main();
    void build_approval();
    void clear_root();
    // The sidebar, header and content padding for the current section, width and sidebar state.
    void show_layout_state();

    WindowContext& m_context;
    std::function<void()> m_logout;
    std::optional<CurrentUser> m_user;
    std::unique_ptr<ApprovalGate> m_gate;
    bool m_collapsed = false;
    bool m_awaiting_approval = false;
    bool m_mounted = false;
    bool m_founder_due = false;
    int m_last_width = -1;
    ResponsiveMetrics m_metrics;

    QWidget* m_root = nullptr;
    Sidebar* m_sidebar = nullptr;
    MainHeader* m_header = nullptr;
    QWidget* m_content = nullptr;
    Navigator* m_navigator = nullptr;
    QuickAssistant* m_assistant = nullptr;
    AssistantAlerts* m_alerts = nullptr;
};

}  // namespace orvessa::ui
