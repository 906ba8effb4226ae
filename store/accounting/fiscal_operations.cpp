// The fiscal-year and period-close operations as the store exposes them.
#include "store/accounting/fiscal_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/accounting/fiscal_year_close.hpp"
#include "store/accounting/period_close.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

void register_fiscal_operations(OperationRegistry& r) {
    r.add({"get_fiscal_years", {}, Access::needs("accounting_view")},
          [](Database& db, const Args&) -> Json { return get_fiscal_years(db); });
    r.add({"add_fiscal_year", {"name", "start_date", "end_date"}, Access::needs("period_close_execute")},
          [](Database& db, const Args& a) -> Json {
              return add_fiscal_year(db, a.str("name"), a.str("start_date"), a.str("end_date"));
          });
    r.add({"close_fiscal_year", {"fiscal_year_id", {"user_id", nullptr}, {"approval_token", nullptr}},
           Access::needs("period_close_execute")},
          [](Database& db, const Args& a) -> Json {
              return close_fiscal_year(db, {a.integer("fiscal_year_id"), a.acting_user_id("user_id"),
                                            a.opt_str("approval_token")});
          });
    r.add({"build_period_close_checklist", {"start_date", "end_date"}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return build_period_close_checklist(db, a.str("start_date"), a.str("end_date"));
          });
    r.add({"execute_period_close",
           {"start_date", "end_date", {"user_id", nullptr}, {"force", false}, {"notes", nullptr},
            {"approval_token", nullptr}},
           Access::needs("period_close_execute")},
          [](Database& db, const Args& a) -> Json {
              return execute_period_close(db, {a.str("start_date"), a.str("end_date"), a.acting_user_id("user_id"),
                                               a.flag("force"), a.opt_str("notes"), a.opt_str("approval_token")});
          });
    r.add({"get_period_close_runs", {{"limit", 50}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json { return get_period_close_runs(db, a.integer("limit")); });
}

}  // namespace orvessa
