// The screens of the returns area, registered with the shell.
#pragma once

namespace orvessa::ui {
void register_returns_screens();
}  // namespace orvessa::ui
