/*
 * Registers a factory that builds a new purchases view each time it is called.
 */
#include "ui/purchases/purchases_screens.hpp"

#include "ui/purchases/purchases_view.hpp"

namespace orvessa::ui {

void register_purchases_screens() {
    register_screen("purchases", [](const ScreenArgs& args) -> Screen* { return new PurchasesView(args); });
}

}  // namespace orvessa::ui
