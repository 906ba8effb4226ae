// AppWindow: the program's window, its routes ("/setup", "/login", "/main", "/customer-display"),
// the after-login steps and the global keyboard shortcuts.
#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "store/core/json.hpp"
#include "ui/common/window_context.hpp"

class QKeyEvent;
class QVBoxLayout;

namespace orvessa::ui {

class AppWindow : public QWidget {
    Q_OBJECT
public:
    explicit AppWindow(WindowContext& context, QWidget* parent = nullptr);
    ~AppWindow() override;

    // Applies the setup guard, then shows the route's screen.
    void go(std::string route);
    const std::string& route() const { return m_route; }
    QWidget* view() const { return m_view; }
    WindowContext& context() { return m_context; }

    // Called by the login screen with the user row.
    void after_login(const Json& user);
    // The global shortcuts in the product's order; true when the key was used.
    bool handle_global_key(QKeyEvent* event);

    // Run when the window closes (the exit backup lives with the program, not the window).
    std::function<void()> on_close;
    // The customer display screen; an empty window until that screen exists.
    std::function<QWidget*(WindowContext&, QWidget*)> customer_display_builder;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void show_view(QWidget* view);

    WindowContext& m_context;
    std::string m_route;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_view = nullptr;
};

// Window title and sizes of the program's window (its look is the application theme, see theme.hpp).
void style_application_window(QWidget* window);

}  // namespace orvessa::ui
