/*
 * Registers a factory that builds a new DashboardView from the screen arguments it is given.
 */
#include "ui/dashboard/dashboard_screens.hpp"

#include "ui/dashboard/dashboard_view.hpp"

namespace orvessa::ui {

void register_dashboard_screens() {
    register_screen("dashboard", [](const ScreenArgs& args) -> Screen* { return new dashboard::DashboardView(args); });
}

}  // namespace orvessa::ui
