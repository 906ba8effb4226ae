// The fiscal-year and period-close operations as the store exposes them.
#include "store/fiscal/fiscal_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/fiscal/fiscal_year_close.hpp"
#include "store/fiscal/period_close.hpp"
#include "store/core/common_requests.hpp"
#include "store/core/database.hpp"

namespace orvessa {

namespace {

struct NewFiscalYear {
    std::string name;
    std::string start_date;
    std::string end_date;
    static auto fields() {
        return std::tuple{field("name", &NewFiscalYear::name), field("start_date", &NewFiscalYear::start_date),
                          field("end_date", &NewFiscalYear::end_date)};
    }
};

struct YearClosing : FiscalYearClosing {
    static auto fields() {
        using R = YearClosing;
        return std::tuple{field("fiscal_year_id", &R::fiscal_year_id), field("user_id", &R::user_id, nullptr).acting(),
                          field("approval_token", &R::approval_token, nullptr)};
    }
};

struct PeriodClosing : PeriodCloseRequest {
    static auto fields() {
        using R = PeriodClosing;
        return std::tuple{field("start_date", &R::start_date),       field("end_date", &R::end_date),
                          field("user_id", &R::user_id, nullptr).acting(), field("force", &R::force, false),
                          field("notes", &R::notes, nullptr),         field("approval_token", &R::approval_token, nullptr)};
    }
};

}  // namespace

void register_fiscal_operations(OperationRegistry& r) {
    r.add<NoArguments>({"get_fiscal_years", Access::needs("accounting_view")},
                       [](Database& db, const NoArguments&) -> Json { return get_fiscal_years(db); });
    r.add<NewFiscalYear>({"add_fiscal_year", Access::needs("period_close_execute")}, [](Database& db, const NewFiscalYear& q) -> Json {
        return add_fiscal_year(db, q.name, q.start_date, q.end_date);
    });
    r.add<YearClosing>({"close_fiscal_year", Access::needs("period_close_execute")},
                       [](Database& db, const YearClosing& closing) -> Json { return close_fiscal_year(db, closing); });
    r.add<RequiredPeriod>({"build_period_close_checklist", Access::needs("accounting_view")},
                          [](Database& db, const RequiredPeriod& q) -> Json {
                              return build_period_close_checklist(db, q.start_date, q.end_date);
                          });
    r.add<PeriodClosing>({"execute_period_close", Access::needs("period_close_execute")},
                         [](Database& db, const PeriodClosing& closing) -> Json { return execute_period_close(db, closing); });
    r.add<Limit<50>>({"get_period_close_runs", Access::needs("accounting_view")},
                     [](Database& db, const Limit<50>& q) -> Json { return get_period_close_runs(db, q.limit); });
}

}  // namespace orvessa
