// The dashboard's screen, registered by section key.
#pragma once

namespace orvessa::ui {

void register_dashboard_screens();

}  // namespace orvessa::ui
