// The till's entry in the menu, and the checkout hook it hands payments to.
#include "ui/pos/pos_registration.hpp"

#include "ui/pos/checkout/checkout.hpp"
#include "ui/pos/checkout_hook.hpp"
#include "ui/pos/pos_screen.hpp"

namespace orvessa::ui::pos {

namespace {
CheckoutHandler& installed_handler() {
    static CheckoutHandler handler;
    return handler;
}
}  // namespace

void set_checkout_handler(CheckoutHandler handler) { installed_handler() = std::move(handler); }
const CheckoutHandler& checkout_handler() { return installed_handler(); }

void register_pos_screens() {
    register_screen("pos", [](const ScreenArgs& args) -> Screen* { return new POSV4Screen(args); });
    install_checkout();
}

}  // namespace orvessa::ui::pos
