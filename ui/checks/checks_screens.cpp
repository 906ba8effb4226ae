#include "ui/checks/checks_screens.hpp"

#include "ui/checks/checks_view.hpp"

namespace orvessa::ui {

void register_checks_screens() {
    register_screen("checks", [](const ScreenArgs& args) -> Screen* { return new ChecksView(args.context); });
}

}  // namespace orvessa::ui
