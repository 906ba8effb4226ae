// The screens of "Orvessa Eye" and "Accounting AI", registered by section key.
#pragma once

namespace orvessa::ui {

void register_insight_screens();

}  // namespace orvessa::ui
