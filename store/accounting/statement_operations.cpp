// The statement operations as the store exposes them; screens, the CLI and LAN clients share them.
#include <nlohmann/json.hpp>

#include "store/accounting/statements.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

void register_statement_operations(OperationRegistry& r) {
    r.add({"get_general_ledger", {"account_id", {"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_general_ledger(db, a.integer("account_id"), a.opt_str("start_date"), a.opt_str("end_date"));
          });
    r.add({"get_period_tax_summary", {{"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_period_tax_summary(db, a.opt_str("start_date"), a.opt_str("end_date"));
          });
    r.add({"get_income_statement", {{"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_income_statement(db, a.opt_str("start_date"), a.opt_str("end_date"));
          });
    r.add({"get_balance_sheet", {{"end_date", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json { return get_balance_sheet(db, a.opt_str("end_date")); });
}

}  // namespace orvessa
