/*
 * Maps the key "quotations" to a factory that builds a new QuotationsView on each call.
 */
#include "ui/quotations/quotations_screens.hpp"

#include "ui/quotations/quotations_view.hpp"

namespace orvessa::ui {

void register_quotations_screens() {
    register_screen("quotations", [](const ScreenArgs& args) -> Screen* { return new QuotationsView(args); });
}

}  // namespace orvessa::ui
