// The order tracking screen, registered with the shell.
#pragma once

namespace orvessa::ui {
void register_orders_screens();
}  // namespace orvessa::ui
