#include "ui/returns/returns_screens.hpp"

#include "ui/returns/returns_view.hpp"
#include "ui/common/screen.hpp"

namespace orvessa::ui {

void register_returns_screens() {
    register_screen("returns", [](const ScreenArgs& args) -> Screen* { return new ReturnsView(args.context); });
}

}  // namespace orvessa::ui
