// The checks portfolio as the store exposes it.
#include <nlohmann/json.hpp>

#include "store/banking/check_portfolio.hpp"
#include "store/core/row_values.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa {


namespace {

struct CheckQuery : CheckFilter {
    static auto fields() {
        using R = CheckQuery;
        return std::tuple{field("type", &R::type, nullptr), field("status", &R::status, nullptr),
                          field("start_date", &R::start_date, nullptr), field("end_date", &R::end_date, nullptr)};
    }
};

struct CheckStatusChange {
    int64_t check_id = 0;
    std::string status;
    std::optional<int64_t> journal_entry_id;
    static auto fields() {
        using R = CheckStatusChange;
        return std::tuple{field("check_id", &R::check_id), field("status", &R::status),
                          parsed("journal_entry_id", &R::journal_entry_id, json_id, nullptr)};
    }
};

// A check cleared or returned: who did it and at which branch.
struct CheckSettlement {
    int64_t check_id = 0;
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
    static auto fields() {
        using R = CheckSettlement;
        return std::tuple{field("check_id", &R::check_id), parsed("user_id", &R::user_id, json_id, nullptr).acting(),
                          parsed("branch_id", &R::branch_id, json_id, nullptr)};
    }
};

struct UpcomingChecks {
    int days_ahead = 1;
    bool only_pending = true;
    static auto fields() {
        return std::tuple{field("days_ahead", &UpcomingChecks::days_ahead, 1),
                          field("only_pending", &UpcomingChecks::only_pending, true)};
    }
};

struct CheckReminder {
    int64_t check_id = 0;
    std::optional<std::string> on_date;
    static auto fields() {
        return std::tuple{field("check_id", &CheckReminder::check_id), field("on_date", &CheckReminder::on_date, nullptr)};
    }
};

}  // namespace

void register_check_portfolio_operations(OperationRegistry& r) {
    r.add<CheckQuery>({"get_checks", Access::needs("accounting_view")},
                      [](Database& db, const CheckQuery& filter) -> Json { return get_checks(db, filter); });
    r.add<CheckStatusChange>({"update_check_status", Access::needs("banks_manage")},
                             [](Database& db, const CheckStatusChange& q) -> Json {
                                 return update_check_status(db, q.check_id, q.status, q.journal_entry_id);
                             });
    r.add<CheckSettlement>({"apply_check_clearing", Access::needs("banks_manage")},
                           [](Database& db, const CheckSettlement& q) -> Json {
                               return apply_check_clearing(db, q.check_id, q.user_id, q.branch_id);
                           });
    r.add<CheckSettlement>({"apply_check_return", Access::needs("banks_manage")},
                           [](Database& db, const CheckSettlement& q) -> Json {
                               return apply_check_return(db, q.check_id, q.user_id, q.branch_id);
                           });
    r.add<UpcomingChecks>({"get_upcoming_checks", Access::needs("accounting_view")},
                          [](Database& db, const UpcomingChecks& q) -> Json {
                              return get_upcoming_checks(db, q.days_ahead, q.only_pending);
                          });
    r.add<CheckReminder>({"mark_check_reminder_sent", Access::needs("banks_manage")},
                         [](Database& db, const CheckReminder& q) -> Json {
                             return mark_check_reminder_sent(db, q.check_id, q.on_date);
                         });
}

}  // namespace orvessa
