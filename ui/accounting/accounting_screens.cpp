#include "ui/accounting/accounting_screens.hpp"

namespace orvessa::ui {

void register_accounting_screens() {
    for (const char* section : {"trial_balance", "general_ledger", "income_statement", "balance_sheet"})
        register_screen(section, make_financial_reports_view);
    register_screen("journal", make_journal_view);
}

}  // namespace orvessa::ui
