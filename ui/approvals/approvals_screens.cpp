#include "ui/approvals/approvals_screens.hpp"

#include "ui/approvals/approvals_view.hpp"

namespace orvessa::ui {

void register_approvals_screens() {
    register_screen("approvals", [](const ScreenArgs& args) -> Screen* { return new ApprovalsView(args); });
}

}  // namespace orvessa::ui
