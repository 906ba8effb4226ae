/*
 * Ties the section key "production" to a factory that builds a new ProductionView from the
 * screen's arguments.
 */
#include "ui/production/production_screens.hpp"

#include "ui/production/production_view.hpp"

namespace orvessa::ui {

void register_production_screens() {
    register_screen("production", [](const ScreenArgs& args) -> Screen* { return new production::ProductionView(args); });
}

}  // namespace orvessa::ui
