// Cached sections keep their screen between visits; every other section gets a new screen on each visit.
#include "ui/shell/navigator.hpp"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/shell/menu.hpp"
#include "ui/shell/placeholder_screen.hpp"
#include "ui/common/screen.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui {

// Shows one section's screen at a time and decides whether to reuse, build or delete it.
// navigate_to() checks the section's switch, records the new section, runs the opening callback,
// then takes the screen from the cache or builds it, and last deletes the old screen if its
// section is not cacheable. The cache holds QPointers, so a screen deleted elsewhere reads as null
// and is built again on the next visit.
Navigator::Navigator(WindowContext& context, std::function<void()> opening, QWidget* parent)
    : QStackedWidget(parent), m_context(context), m_opening(std::move(opening)) {
    setObjectName("content_stack");
}

int Navigator::screens_built(const std::string& section) const {
    auto found = m_built.find(section);
    return found == m_built.end() ? 0 : found->second;
}

Screen* Navigator::make_screen(const std::string& section) {
    ScreenArgs args{m_context, section, [this](const std::string& next) { navigate_to(next); }};
    Screen* screen = build_screen(args);
    if (!screen) screen = new PlaceholderScreen(args);
    // Counted only after the build has returned, so a build that throws adds nothing.
    ++m_built[section];
    return screen;
}

Screen* Navigator::build_cached_screen(const std::string& section) {
    // The first build of a heavy screen may take a moment: say so before building it.
    auto* loading = new QWidget(this);
    auto* column = new QVBoxLayout(loading);
    auto* ring = new QProgressBar(loading);
    ring->setRange(0, 0);
    ring->setMaximumWidth(160);
    column->addStretch();
    column->addWidget(ring, 0, Qt::AlignCenter);
    column->addWidget(new QLabel(pair_text("جاري التحميل...", "Loading..."), loading), 0, Qt::AlignCenter);
    column->addStretch();
    addWidget(loading);
    setCurrentWidget(loading);
    // Painted at once, because make_screen() keeps the event loop waiting and a scheduled update()
    // would not show before the screen is ready.
    repaint();
    Screen* screen = make_screen(section);
    removeWidget(loading);
    loading->deleteLater();
    m_cache[section] = screen;
    return screen;
}

void Navigator::navigate_to(std::string section) {
    if (section == "restaurant" || section == "restaurant_tables") section = "dashboard";
    if (!section_enabled(*m_context.db, section)) {
        show_snack(this, pair_text("هذا القسم غير مفعل حالياً", "This section is currently disabled"),
                   SnackKind::Warning);
        return;
    }
    // If the open section's screen has been deleted, the same section falls through and is built
    // again.
    if (section == m_current && m_current_screen) {
        m_current_screen->on_reopen();
        return;
    }
    std::string previous = m_current;
    QPointer<Screen> previous_screen = m_current_screen;
    m_current = section;
    m_context.current_view = section;
    // The callback draws the sidebar and header from current(), so m_current has to be changed
    // before it runs.
    m_opening();
    try {
        Screen* screen = nullptr;
        bool cacheable = is_cacheable_section(section);
        auto cached = m_cache.find(section);
        if (cacheable && cached != m_cache.end() && cached->second) {
            screen = cached->second;
            screen->on_reopen();
        } else {
            screen = cacheable ? build_cached_screen(section) : make_screen(section);
            addWidget(screen);
        }
        setCurrentWidget(screen);
        m_current_screen = screen;
    } catch (const std::exception& error) {
        log::debug("NAVIGATION_ERROR", "in " + section + ": " + error.what());
        show_snack(this,
                   pair_text("خطأ في تحميل القسم (", "Error loading section (") + qs(section) + "): " + qs(error.what()),
                   SnackKind::Failure);
    }
    // A screen that is not cached lives only while it is shown.
    if (previous_screen && previous_screen != m_current_screen && !is_cacheable_section(previous)) {
        // Going from orders to dashboard deletes the orders screen, while going from dashboard to
        // orders keeps the dashboard's. After a failed build m_current_screen still equals
        // previous_screen, so the old screen is not deleted here.
        removeWidget(previous_screen);
        previous_screen->deleteLater();
    }
}

// Deletion is left to the event loop, so a screen whose own handler led to the logout can finish
// that handler first.
void Navigator::release_cached_screens() {
    for (auto& [section, screen] : m_cache)
        if (screen) screen->deleteLater();
    m_cache.clear();
}

}  // namespace orvessa::ui
