// The manufacturing operations as the store exposes them. Production belongs to whoever may adjust stock;
// cancelling also needs a manager's approval token, which the stage itself checks and spends.
#include "store/production/production_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/core/typed_request.hpp"
#include "store/production/production_orders.hpp"
#include "store/production/production_reports.hpp"

namespace orvessa {

namespace {

// Connects named operations to the functions that carry them out. Each request struct lists its
// parameters and defaults in fields(), and register_production_operations pairs a name and an
// access rule with such a struct and a short handler. The handlers only unpack the request and
// pass it on, so the rules on quantities, statuses and stock belong to the called functions. This
// access rule covers the production orders and their reports, while the account balance snapshot
// has its own.
const Access kProduction = Access::needs("inventory_adjust");

// A branch left empty or 0 is the main branch.
int64_t branch_or_main(const Json& value) {
    // Negative ids and values that json_id cannot read also end up as 1, so a mistyped branch is
    // not reported as an error: -3 gives 1, while 4 stays 4.
    auto id = json_id(value);
    return id && *id > 0 ? *id : 1;
}

// A value that is not an array becomes an empty list. create_production_order_draft accepts that
// and costs the order with no material.
std::vector<ProductionComponent> components_of(const Json& value) { return production_components_from_json(value); }

// The parameters a draft and the one-call production share, before and after the one-call's cost flag.
template <class R>
auto order_head() {
    // R is the request struct itself, so one list serves both derived requests through the members
    // they inherit from ProductionDraft. The tuple's order is the parameter order; adding an entry
    // here moves those that follow it in both operations.
    return std::tuple{field("product_id", &R::product_id),
                      field("quantity", &R::quantity),
                      field("labor_cost", &R::labor_cost),
                      field("other_costs", &R::other_costs),
                      parsed("components", &R::components, components_of),
                      parsed("user_id", &R::user_id, json_id, nullptr).acting()};
}

// The default status is passed in because it is the one thing in which the two operations' tails
// differ. A null waste quantity is read as 0 and a blank status as that default.
template <class R>
auto order_tail(const char* default_status) {
    return std::tuple{parsed("branch_id", &R::branch_id, branch_or_main, 1),
                      field("notes", &R::notes, nullptr),
                      field("waste_quantity", &R::waste_quantity, 0).null_as_fallback(),
                      field("status", &R::status, default_status).blank_as_fallback()};
}

// Deriving from ProductionDraft lets the handler pass the request on without copying fields. Only
// "draft" and "released" get through the status check in create_production_order_draft.
struct DraftRequest : ProductionDraft {
    static auto fields() { return std::tuple_cat(order_head<DraftRequest>(), order_tail<DraftRequest>("draft")); }
};

// Defaults to "completed", a status that create_production_order_draft refuses, so this request
// goes to add_production_order instead. The cost flag is not part of ProductionDraft and is passed
// as a separate argument.
struct OneCallRequest : ProductionDraft {
    bool update_cost_price = false;
    static auto fields() {
        return std::tuple_cat(order_head<OneCallRequest>(),
                              std::tuple{field("update_cost_price", &OneCallRequest::update_cost_price, false)},
                              order_tail<OneCallRequest>("completed"));
    }
};

// Used as it stands by release and issue, and as the base of the complete and cancel requests, so
// a parameter added here reaches all four operations.
struct StageRequest {
    int64_t order_id = 0;
    std::optional<int64_t> user_id;
    static auto fields() {
        return std::tuple{field("order_id", &StageRequest::order_id),
                          parsed("user_id", &StageRequest::user_id, json_id, nullptr).acting()};
    }
};

// This fields() hides the base one, so the base list has to be joined in by hand; without it
// order_id and user_id would not be listed. The order is order_id, user_id, update_cost_price,
// auto_issue.
struct CompleteRequest : StageRequest {
    bool update_cost_price = false;
    bool auto_issue = true;
    static auto fields() {
        return std::tuple_cat(StageRequest::fields(),
                              std::tuple{field("update_cost_price", &CompleteRequest::update_cost_price, false),
                                         field("auto_issue", &CompleteRequest::auto_issue, true)});
    }
};

// Both extras default to null, so a cancellation without a token still reaches
// cancel_production_order, which decides on it.
struct CancelRequest : StageRequest {
    std::optional<std::string> approval_token;
    std::optional<std::string> notes;
    static auto fields() {
        return std::tuple_cat(StageRequest::fields(),
                              std::tuple{field("approval_token", &CancelRequest::approval_token, nullptr),
                                         field("notes", &CancelRequest::notes, nullptr)});
    }
};

// The branch passes through branch_or_main, so an empty one means branch 1. In the list and report
// queries below, a missing branch stays empty instead.
struct SnapshotRequest {
    int64_t product_id = 0;
    double quantity = 1;
    int64_t branch_id = 1;
    static auto fields() {
        using R = SnapshotRequest;
        return std::tuple{field("product_id", &R::product_id), field("quantity", &R::quantity),
                          parsed("branch_id", &R::branch_id, branch_or_main, 1)};
    }
};

// The limit and offset are passed on as given, with no bounds applied here. A null search text
// becomes an empty string, because the member is not optional.
struct OrdersQuery {
    int64_t limit = 50;
    int64_t offset = 0;
    std::optional<int64_t> branch_id;
    std::string search_text;
    static auto fields() {
        using R = OrdersQuery;
        return std::tuple{field("limit", &R::limit, 50), field("offset", &R::offset, 0),
                          field("branch_id", &R::branch_id, nullptr),
                          field("search_text", &R::search_text, "").null_as_fallback()};
    }
};

// Shared by the dashboard and the variance report, so changing the 30-day default changes both.
struct WindowQuery {
    std::optional<int64_t> branch_id;
    int64_t days = 30;
    static auto fields() {
        return std::tuple{field("branch_id", &WindowQuery::branch_id, nullptr), field("days", &WindowQuery::days, 30)};
    }
};

// Separate from OrdersQuery because this report takes neither an offset nor a search text, and its
// default limit is 200 rather than 50.
struct OpenOrdersQuery {
    std::optional<int64_t> branch_id;
    int64_t limit = 200;
    static auto fields() {
        return std::tuple{field("branch_id", &OpenOrdersQuery::branch_id, nullptr),
                          field("limit", &OpenOrdersQuery::limit, 200)};
    }
};

struct AccountQuery {
    std::optional<int64_t> account_id;
    static auto fields() { return std::tuple{field("account_id", &AccountQuery::account_id)}; }
};

}  // namespace

// Each struct must match its handler's parameter type, and the names are what callers use, so
// renaming one breaks them.
void register_production_operations(OperationRegistry& r) {
    r.add<DraftRequest>({"create_production_order_draft", kProduction},
                        [](Database& db, const DraftRequest& q) -> Json { return create_production_order_draft(db, q); });
    r.add<StageRequest>({"release_production_order", kProduction}, [](Database& db, const StageRequest& q) -> Json {
        return release_production_order(db, q.order_id, q.user_id);
    });
    r.add<StageRequest>({"issue_production_materials", kProduction}, [](Database& db, const StageRequest& q) -> Json {
        return issue_production_materials(db, q.order_id, q.user_id);
    });
    r.add<CompleteRequest>({"complete_production_order", kProduction},
                           [](Database& db, const CompleteRequest& q) -> Json {
                               // The two flags are adjacent bools, so swapping them would still
                               // compile. update_cost_price comes first and is off by default;
                               // auto_issue is on by default.
                               return complete_production_order(db, q.order_id, q.user_id, q.update_cost_price,
                                                                q.auto_issue);
                           });
    r.add<CancelRequest>({"cancel_production_order", kProduction}, [](Database& db, const CancelRequest& q) -> Json {
        return cancel_production_order(db, q.order_id, q.user_id, q.approval_token, q.notes);
    });
    r.add<OneCallRequest>({"add_production_order", kProduction}, [](Database& db, const OneCallRequest& q) -> Json {
        // The request is passed twice over: as the ProductionDraft it derives from, and as the
        // flag that the base does not hold.
        return add_production_order(db, q, q.update_cost_price);
    });
    r.add<SnapshotRequest>({"get_production_recipe_snapshot", kProduction},
                           [](Database& db, const SnapshotRequest& q) -> Json {
                               return get_production_recipe_snapshot(db, q.product_id, q.quantity, q.branch_id);
                           });
    r.add<OrdersQuery>({"get_production_orders", kProduction}, [](Database& db, const OrdersQuery& q) -> Json {
        return get_production_orders(db, q.limit, q.offset, q.branch_id, q.search_text);
    });
    r.add<WindowQuery>({"get_production_dashboard", kProduction}, [](Database& db, const WindowQuery& q) -> Json {
        return get_production_dashboard(db, q.branch_id, q.days);
    });
    r.add<WindowQuery>({"get_production_variance_report", kProduction}, [](Database& db, const WindowQuery& q) -> Json {
        return get_production_variance_report(db, q.branch_id, q.days);
    });
    r.add<OpenOrdersQuery>({"get_open_production_orders_report", kProduction},
                           [](Database& db, const OpenOrdersQuery& q) -> Json {
                               return get_open_production_orders_report(db, q.branch_id, q.limit);
                           });
    // Needs accounting_view instead of the stock permission, because it shows an account's
    // balance.
    r.add<AccountQuery>({"get_account_balance_snapshot", Access::needs("accounting_view")},
                        [](Database& db, const AccountQuery& q) -> Json {
                            return get_account_balance_snapshot(db, q.account_id);
                        });
}

}  // namespace orvessa
