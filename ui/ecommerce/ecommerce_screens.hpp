// The web store screen, registered by section key ("ecommerce").
#pragma once

namespace orvessa::ui {

void register_ecommerce_screens();

}  // namespace orvessa::ui
