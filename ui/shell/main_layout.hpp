// MainLayout: the sidebar with the user's menu, the header and the content area with the screen cache.
#pragma once
#include <QFrame>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "store/core/json.hpp"
#include "ui/shell/window_context.hpp"

class QKeyEvent;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QTimer;

namespace orvessa::ui {

class Screen;
class AssistantDialog;

// Widths of the three layouts (small, compact, wide).
struct ResponsiveMetrics {
    bool compact = false;
    bool small = false;
    int sidebar_expanded = 260;
    int sidebar_collapsed = 78;
    int content_padding = 20;
    int header_height = 65;
    int title_size = 22;
    bool date_chip = true;
};
ResponsiveMetrics responsive_metrics(int width);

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

    const std::string& current_view() const { return m_current; }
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
    int assistant_unread() const { return m_unread; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int content_width() const;
    void read_device();
    bool device_authorized() const;
    void build_main();
    void build_approval();
    void clear_root();
    void rebuild_sidebar();
    void restyle_header();
    void place_assistant_button();
    void show_founder_message_if_due();
    void start_warm_up();
    void start_alert_monitor();
    void check_alerts();
    Screen* make_screen(const std::string& section);

    WindowContext& m_context;
    std::function<void()> m_logout;
    CurrentUser m_user;
    bool m_has_user = false;
    std::unique_ptr<Json> m_device;  // the workstation's device-permission row
    bool m_collapsed = false;
    bool m_awaiting_approval = false;
    bool m_mounted = false;
    bool m_founder_due = false;
    int m_last_width = -1;
    ResponsiveMetrics m_metrics;
    std::vector<std::string> m_menu_keys;

    std::string m_current;
    QPointer<Screen> m_current_screen;
    std::map<std::string, QPointer<Screen>> m_cache;
    std::map<std::string, int> m_built;

    QWidget* m_root = nullptr;
    QFrame* m_sidebar = nullptr;
    QVBoxLayout* m_menu_column = nullptr;
    QFrame* m_header = nullptr;
    QToolButton* m_collapse_button = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_currency_chip = nullptr;
    QLabel* m_date_chip = nullptr;
    QWidget* m_content = nullptr;
    QStackedWidget* m_stack = nullptr;
    QToolButton* m_assistant_button = nullptr;
    QPointer<AssistantDialog> m_assistant_dialog;
    QTimer* m_alert_timer = nullptr;
    std::set<std::string> m_seen_alerts;
    int m_unread = 0;
};

}  // namespace orvessa::ui
