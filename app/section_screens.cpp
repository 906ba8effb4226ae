// Each area of the program adds its screens here; a section with no screen shows the placeholder.
#include "app/section_screens.hpp"

#include "ui/accounting/accounting_screens.hpp"
#include "ui/assistant/assistant_screens.hpp"
#include "ui/checks/checks_screens.hpp"
#include "ui/dashboard/dashboard_screens.hpp"
#include "ui/ecommerce/ecommerce_screens.hpp"
#include "ui/insights/insight_screens.hpp"
#include "ui/pos/pos_registration.hpp"
#include "ui/backoffice/backoffice_screens.hpp"
#include "ui/returns/returns_screens.hpp"
#include "ui/settings/settings_screens.hpp"
#include "ui/quick_orders/quick_orders_screens.hpp"
#include "ui/orders/orders_screens.hpp"
#include "ui/quotations/quotations_screens.hpp"
#include "ui/cash_drawer/cash_drawer_screens.hpp"
#include "ui/hr/hr_screens.hpp"
#include "ui/reports/reports_screens.hpp"
#include "ui/parties/parties_screens.hpp"
#include "ui/purchases/purchases_screens.hpp"
#include "ui/production/production_screens.hpp"
#include "ui/approvals/approvals_screens.hpp"

namespace orvessa::ui {

// The work hangs on a function-local static: its initialiser runs on the first call, and a thread
// arriving meanwhile waits until it has finished. A new area needs its include above and a call
// inside the lambda.
void register_section_screens() {
    // If a registration throws, the static stays uninitialised and the next call runs the list
    // again from the top, repeating those that had succeeded. None of these functions may call
    // back into this one, since re-entering a static's initialiser is undefined behaviour.
    static const bool registered = [] {
        register_settings_screens();
        pos::register_pos_screens();
        register_backoffice_screens();
        register_returns_screens();
        register_quick_orders_screens();
        register_orders_screens();
        register_quotations_screens();
        register_cash_drawer_screens();
        register_hr_screens();
        register_accounting_screens();
        register_reports_screens();
        register_checks_screens();
        register_dashboard_screens();
        register_insight_screens();
        register_parties_screens();
        register_purchases_screens();
        register_ecommerce_screens();
        register_production_screens();
        register_approvals_screens();
        register_assistant_screens();
        // The value carries no information; it only gives the static something to hold.
        return true;
    }();
    (void)registered;
}

}  // namespace orvessa::ui
