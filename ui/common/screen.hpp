// What a section screen may offer the shell: keyboard handling, an add dialog, a save shortcut, a reopen hook.
#pragma once
#include <QWidget>
#include <functional>
#include <string>

class QKeyEvent;

namespace orvessa::ui {

struct WindowContext;

class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(QWidget* parent = nullptr) : QWidget(parent) {}

    // Each returns false when the screen does not offer the operation (or did not consume the key).
    virtual bool has_keyboard_handler() const { return false; }
    virtual bool handle_keyboard(QKeyEvent*) { return false; }
    virtual bool show_add_dialog() { return false; }
    virtual bool save_from_shortcut() { return false; }
    // Called when a cached screen is shown again or its section is chosen while already open.
    virtual void on_reopen() {}
};

// Builds the screen of one section for a window; `navigate` opens another section.
struct ScreenArgs {
    WindowContext& context;
    std::string section;
    std::function<void(const std::string&)> navigate;
};
using ScreenBuilder = std::function<Screen*(const ScreenArgs&)>;

// Each section registers its screen by section key; build_screen gives null for a section without one.
void register_screen(const std::string& section, ScreenBuilder builder);
Screen* build_screen(const ScreenArgs& args);

}  // namespace orvessa::ui
