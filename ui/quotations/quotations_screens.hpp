// The quotations screen, registered with the shell.
#pragma once

namespace orvessa::ui {
void register_quotations_screens();
}  // namespace orvessa::ui
