/*
 * Registers a factory under "ecommerce" that builds a new EcommerceView from the screen arguments'
 * context.
 */
#include "ui/ecommerce/ecommerce_screens.hpp"

#include "ui/ecommerce/ecommerce_view.hpp"

namespace orvessa::ui {

void register_ecommerce_screens() {
    register_screen("ecommerce", [](const ScreenArgs& args) -> Screen* { return new EcommerceView(args.context); });
}

}  // namespace orvessa::ui
