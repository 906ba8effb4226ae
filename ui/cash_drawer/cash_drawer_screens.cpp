#include "ui/cash_drawer/cash_drawer_screens.hpp"

#include "ui/cash_drawer/cash_drawer_screen.hpp"
#include "ui/common/screen.hpp"

namespace orvessa::ui {

void register_cash_drawer_screens() {
    register_screen("cash_drawer", [](const ScreenArgs& args) -> Screen* { return new CashDrawerScreen(args); });
}

}  // namespace orvessa::ui
