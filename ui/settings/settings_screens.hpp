// The settings section's screen, registered with the shell.
#pragma once

namespace orvessa::ui {
void register_settings_screens();
}  // namespace orvessa::ui
