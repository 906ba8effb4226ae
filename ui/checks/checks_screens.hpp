// The checks portfolio's screen, registered by section key.
#pragma once

namespace orvessa::ui {

void register_checks_screens();

}  // namespace orvessa::ui
