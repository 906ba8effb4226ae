/*
 * Registers the factories for the names "customers", "suppliers" and "debts"; each builds a new
 * screen from the ScreenArgs it is given, with "debts" leading to ReceivablesView.
 */
#include "ui/parties/parties_screens.hpp"

#include "ui/parties/customers_view.hpp"
#include "ui/parties/receivables_view.hpp"
#include "ui/parties/suppliers_view.hpp"

namespace orvessa::ui {

void register_parties_screens() {
    register_screen("customers", [](const ScreenArgs& args) -> Screen* { return new CustomersView(args); });
    register_screen("suppliers", [](const ScreenArgs& args) -> Screen* { return new SuppliersView(args); });
    register_screen("debts", [](const ScreenArgs& args) -> Screen* { return new ReceivablesView(args); });
}

}  // namespace orvessa::ui
