// Navigator: the content area's stack of section screens, which one is open, and the screen cache.
#pragma once
#include <QPointer>
#include <QStackedWidget>
#include <functional>
#include <map>
#include <string>

#include "ui/common/window_context.hpp"

namespace orvessa::ui {

class Screen;

class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    // `opening` runs when another section becomes the current one, before its screen is built.
    Navigator(WindowContext& context, std::function<void()> opening, QWidget* parent);

    // Opens a section: a switched-off one is refused with a warning, the open one is reopened.
    void navigate_to(std::string section);
    const std::string& current() const { return m_current; }
    Screen* current_screen() const { return m_current_screen; }
    // How many screens of a section were built in this window.
    int screens_built(const std::string& section) const;
    // Deletes the cached screens (on logout).
    void release_cached_screens();

private:
    Screen* make_screen(const std::string& section);
    Screen* build_cached_screen(const std::string& section);

    WindowContext& m_context;
    std::function<void()> m_opening;
    std::string m_current;
    QPointer<Screen> m_current_screen;
    std::map<std::string, QPointer<Screen>> m_cache;
    std::map<std::string, int> m_built;
};

}  // namespace orvessa::ui
