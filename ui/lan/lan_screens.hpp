// The screens of the LAN area, registered with the shell.
#pragma once

namespace orvessa::ui {
// Until a full settings screen hosts it, the settings section shows the LAN section alone.
void register_lan_screens();
}  // namespace orvessa::ui
