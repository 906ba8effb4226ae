/*
 * Registers the name "orders" with a factory that builds a new OrdersView.
 */
#include "ui/orders/orders_screens.hpp"

#include "ui/orders/orders_view.hpp"

namespace orvessa::ui {

void register_orders_screens() {
    register_screen("orders", [](const ScreenArgs& args) -> Screen* { return new OrdersView(args); });
}

}  // namespace orvessa::ui
