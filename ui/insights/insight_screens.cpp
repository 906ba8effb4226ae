/*
 * Maps two section keys to factories, each building a new view from the ScreenArgs it is given and
 * returning it as a Screen pointer.
 */
#include "ui/insights/insight_screens.hpp"

#include "ui/insights/accounting_ai_view.hpp"
#include "ui/insights/orvessa_eye_view.hpp"

namespace orvessa::ui {

void register_insight_screens() {
    register_screen("ai_reports", [](const ScreenArgs& args) -> Screen* { return new insights::OrvessaEyeView(args); });
    register_screen("accounting_ai", [](const ScreenArgs& args) -> Screen* { return new insights::AccountingAiView(args); });
}

}  // namespace orvessa::ui
