// The control-account corrections as the store exposes them.
#include <nlohmann/json.hpp>

#include "store/controls/control_corrections.hpp"
#include "store/core/row_values.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa {


namespace {

// The caller's own standing: an administrator logged in, or the local owner at the maintenance door.
bool administrator_acting(Database& db, const Actor* actor) {
    // The null test must come first, since the later tests dereference the actor. A call that
    // carries no actor is treated like the local owner.
    if (!actor || actor->is_local_owner()) return true;
    if (!actor->is_user()) return false;
    // The role is read from the table on each call, so a demotion or deactivation counts from the
    // next request on. No matching active user means no administrator.
    auto role = db.get_connection().scalar("SELECT role FROM users WHERE id = ? AND is_active = 1",
                                           Json::array({actor->user_id}));
    return role && json_text(*role) == "admin";
}

// A negative tolerance reads as the usual cent.
double tolerance_or_cent(const Json& value) {
    // Zero is kept and means that any gap left after rounding is corrected; -5 becomes 0.01. The
    // comparison is false for NaN too, which therefore also ends as 0.01.
    double tolerance = json_number(value);
    return tolerance >= 0 ? tolerance : 0.01;
}

// Carries no tolerance: the manual posting uses the fixed threshold of the preview lines.
struct ManualAdjustment {
    std::optional<int64_t> user_id;
    std::optional<std::string> approval_token;
    std::optional<std::string> notes;
    static auto fields() {
        using R = ManualAdjustment;
        return std::tuple{parsed("user_id", &R::user_id, json_id, nullptr).acting(),
                          field("approval_token", &R::approval_token, nullptr), field("notes", &R::notes, nullptr)};
    }
};

// Shared by the two automatic operations, so both read the tolerance and the token in the same
// way.
struct Reconciliation {
    std::optional<int64_t> user_id;
    double tolerance = 0.01;
    std::optional<std::string> approval_token;
    static auto fields() {
        using R = Reconciliation;
        return std::tuple{parsed("user_id", &R::user_id, json_id, nullptr).acting(),
                          parsed("tolerance", &R::tolerance, tolerance_or_cent, 0.01),
                          field("approval_token", &R::approval_token, nullptr)};
    }
    // Joins the token from the request with the standing of whoever makes the call. The standing
    // comes from the call's actor and not from the user_id field, so naming an administrator's id
    // in the request does not lift the need for a token.
    CorrectionApproval approval(Database& db, const Args& a) const {
        return {approval_token, administrator_acting(db, a.actor())};
    }
};

}  // namespace

// accounting_view only admits the caller. The three operations that post are also held to the
// approval check inside the functions they call, so a new posting operation here needs to pass a
// CorrectionApproval along as well.
void register_control_correction_operations(OperationRegistry& r) {
    r.add<NoArguments>({"build_inventory_control_adjustment_preview", Access::needs("accounting_view")},
                       [](Database& db, const NoArguments&) -> Json { return build_inventory_control_adjustment_preview(db); });
    r.add<ManualAdjustment>({"post_inventory_control_adjustment", Access::needs("accounting_view")},
                            [](Database& db, const ManualAdjustment& q) -> Json {
                                // This one always asks for a token, administrators included: it is the manual correction.
                                return post_inventory_control_adjustment(db, q.user_id, {q.approval_token, false}, q.notes);
                            });
    r.add<Reconciliation>({"auto_reconcile_control_accounts", Access::needs("accounting_view")},
                          [](Database& db, const Reconciliation& q, const Args& a) -> Json {
                              // The approval is worked out here because only this layer sees the
                              // actor; the functions below receive just the token and a yes or no.
                              return auto_reconcile_control_accounts(db, q.user_id, q.tolerance, q.approval(db, a));
                          });
    r.add<Reconciliation>({"run_strict_rebuild_and_reconcile", Access::needs("accounting_view")},
                          [](Database& db, const Reconciliation& q, const Args& a) -> Json {
                              // Takes the same request as the plain reconciliation, which it runs
                              // after rebuilding the partner balances.
                              return run_strict_rebuild_and_reconcile(db, q.user_id, q.tolerance, q.approval(db, a));
                          });
}

}  // namespace orvessa
