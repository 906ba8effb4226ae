/*
 * Registers "quick_orders" with a factory that returns a new QuickOrdersView for the given
 * arguments.
 */
#include "ui/quick_orders/quick_orders_screens.hpp"

#include "ui/quick_orders/quick_orders_view.hpp"

namespace orvessa::ui {

void register_quick_orders_screens() {
    register_screen("quick_orders", [](const ScreenArgs& args) -> Screen* { return new QuickOrdersView(args); });
}

}  // namespace orvessa::ui
