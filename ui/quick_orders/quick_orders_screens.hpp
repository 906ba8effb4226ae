// The quick orders screen, registered with the shell.
#pragma once

namespace orvessa::ui {
void register_quick_orders_screens();
}  // namespace orvessa::ui
