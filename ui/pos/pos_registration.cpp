// The till's entry in the menu.
#include "ui/pos/pos_registration.hpp"

#include "ui/pos/pos_screen.hpp"

namespace orvessa::ui::pos {

void register_pos_screens() {
    register_screen("pos", [](const ScreenArgs& args) -> Screen* { return new PosScreen(args); });
}

}  // namespace orvessa::ui::pos
