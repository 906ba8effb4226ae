// The checks portfolio as the store exposes it.
#include <nlohmann/json.hpp>

#include "store/accounting/check_portfolio.hpp"
#include "store/accounting/json_util.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

using namespace accounting;

void register_check_portfolio_operations(OperationRegistry& r) {
    r.add({"get_checks", {{"type", nullptr}, {"status", nullptr}, {"start_date", nullptr}, {"end_date", nullptr}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_checks(db, {a.opt_str("type"), a.opt_str("status"), a.opt_str("start_date"),
                                     a.opt_str("end_date")});
          });
    r.add({"update_check_status", {"check_id", "status", {"journal_entry_id", nullptr}}, Access::needs("banks_manage")},
          [](Database& db, const Args& a) -> Json {
              return update_check_status(db, a.integer("check_id"), a.str("status"), json_id(a["journal_entry_id"]));
          });
    r.add({"apply_check_clearing", {"check_id", {"user_id", nullptr}, {"branch_id", nullptr}}, Access::needs("banks_manage")},
          [](Database& db, const Args& a) -> Json {
              return apply_check_clearing(db, a.integer("check_id"), json_id(a.acting_user("user_id")),
                                          json_id(a["branch_id"]));
          });
    r.add({"apply_check_return", {"check_id", {"user_id", nullptr}, {"branch_id", nullptr}}, Access::needs("banks_manage")},
          [](Database& db, const Args& a) -> Json {
              return apply_check_return(db, a.integer("check_id"), json_id(a.acting_user("user_id")),
                                        json_id(a["branch_id"]));
          });
    r.add({"get_upcoming_checks", {{"days_ahead", 1}, {"only_pending", true}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_upcoming_checks(db, static_cast<int>(a.integer("days_ahead")), a.flag("only_pending"));
          });
    r.add({"mark_check_reminder_sent", {"check_id", {"on_date", nullptr}}, Access::needs("banks_manage")},
          [](Database& db, const Args& a) -> Json {
              return mark_check_reminder_sent(db, a.integer("check_id"), a.opt_str("on_date"));
          });
}

}  // namespace orvessa
