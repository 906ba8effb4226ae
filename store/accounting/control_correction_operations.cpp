// The control-account corrections as the store exposes them.
#include <nlohmann/json.hpp>

#include "store/accounting/control_corrections.hpp"
#include "store/accounting/json_util.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

using namespace accounting;

namespace {

// The caller's own standing: an administrator logged in, or the local owner at the maintenance door.
bool administrator_acting(Database& db, const Args& a) {
    const Actor* actor = a.actor();
    if (!actor || actor->is_local_owner()) return true;
    if (!actor->is_user()) return false;
    auto role = db.get_connection().scalar("SELECT role FROM users WHERE id = ? AND is_active = 1",
                                           Json::array({actor->user_id}));
    return role && json_text(*role) == "admin";
}

CorrectionApproval approval_of(Database& db, const Args& a) {
    return {a.opt_str("approval_token"), administrator_acting(db, a)};
}

double tolerance_of(const Args& a) {
    double tolerance = a.num("tolerance");
    return tolerance >= 0 ? tolerance : 0.01;
}

}  // namespace

void register_control_correction_operations(OperationRegistry& r) {
    r.add({"build_inventory_control_adjustment_preview", {}, Access::needs("accounting_view")},
          [](Database& db, const Args&) -> Json { return build_inventory_control_adjustment_preview(db); });
    r.add({"post_inventory_control_adjustment", {{"user_id", nullptr}, {"approval_token", nullptr}, {"notes", nullptr}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              // This one always asks for a token, administrators included: it is the manual correction.
              return post_inventory_control_adjustment(db, json_id(a.acting_user("user_id")),
                                                       {a.opt_str("approval_token"), false}, a.opt_str("notes"));
          });
    r.add({"auto_reconcile_control_accounts", {{"user_id", nullptr}, {"tolerance", 0.01}, {"approval_token", nullptr}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return auto_reconcile_control_accounts(db, json_id(a.acting_user("user_id")), tolerance_of(a),
                                                     approval_of(db, a));
          });
    r.add({"run_strict_rebuild_and_reconcile", {{"user_id", nullptr}, {"tolerance", 0.01}, {"approval_token", nullptr}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return run_strict_rebuild_and_reconcile(db, json_id(a.acting_user("user_id")), tolerance_of(a),
                                                      approval_of(db, a));
          });
}

}  // namespace orvessa
