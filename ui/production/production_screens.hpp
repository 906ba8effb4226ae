// The production screen, registered by section key.
#pragma once

namespace orvessa::ui {

void register_production_screens();

}  // namespace orvessa::ui
