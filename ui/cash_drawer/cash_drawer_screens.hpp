// The screens of the cash drawer area, registered with the shell.
#pragma once

namespace orvessa::ui {
void register_cash_drawer_screens();
}  // namespace orvessa::ui
