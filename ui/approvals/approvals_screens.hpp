// The manager approvals screen, registered by section key.
#pragma once

namespace orvessa::ui {

void register_approvals_screens();

}  // namespace orvessa::ui
