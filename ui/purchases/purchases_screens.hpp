// The purchases section.
#pragma once

namespace orvessa::ui {

void register_purchases_screens();

}  // namespace orvessa::ui
