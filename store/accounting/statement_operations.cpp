// The statement operations as the store exposes them; screens, the CLI and LAN clients share them.
#include <nlohmann/json.hpp>

#include "store/accounting/statements.hpp"
#include "store/core/common_requests.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa {
namespace {

struct LedgerQuery {
    int64_t account_id = 0;
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    static auto fields() {
        return std::tuple{field("account_id", &LedgerQuery::account_id),
                          field("start_date", &LedgerQuery::start_date, nullptr),
                          field("end_date", &LedgerQuery::end_date, nullptr)};
    }
};

struct BalanceSheetQuery {
    std::optional<std::string> end_date;
    static auto fields() { return std::tuple{field("end_date", &BalanceSheetQuery::end_date, nullptr)}; }
};

}  // namespace

void register_statement_operations(OperationRegistry& r) {
    const Access accountant = Access::needs("accounting_view");
    r.add<LedgerQuery>({"get_general_ledger", accountant}, [](Database& db, const LedgerQuery& q) -> Json {
        return get_general_ledger(db, q.account_id, q.start_date, q.end_date);
    });
    r.add<OptionalPeriod>({"get_period_tax_summary", accountant}, [](Database& db, const OptionalPeriod& q) -> Json {
        return get_period_tax_summary(db, q.start_date, q.end_date);
    });
    r.add<OptionalPeriod>({"get_income_statement", accountant}, [](Database& db, const OptionalPeriod& q) -> Json {
        return get_income_statement(db, q.start_date, q.end_date);
    });
    r.add<BalanceSheetQuery>({"get_balance_sheet", accountant},
                             [](Database& db, const BalanceSheetQuery& q) -> Json { return get_balance_sheet(db, q.end_date); });
}

}  // namespace orvessa
