// The insight operations as the store exposes them, each with the right it needs.
#include <nlohmann/json.hpp>

#include "store/core/common_requests.hpp"
#include "store/core/typed_request.hpp"
#include "store/insights/insights.hpp"

namespace orvessa {

using namespace insights;

namespace {

// Holds the two members that the windows below inherit. Each derived struct declares its own
// fields(), so one handler shape can serve operations with different fallbacks.
struct Window {
    int days = 30;
    int64_t limit = 25;
};

struct AlertWindow : Window {
    static auto fields() { return std::tuple{field("days", &AlertWindow::days, 30), field("limit", &AlertWindow::limit, 25)}; }
};

// The 90-day fallback gives the "churn_risk" segment room to appear: it needs a last purchase at
// least 45 days old, and a 30-day window holds none.
struct GrowthWindow : Window {
    static auto fields() {
        return std::tuple{field("days", &GrowthWindow::days, 90), field("limit", &GrowthWindow::limit, 30)};
    }
};

// Generation clamps the limit to 10..200 and raises days to at least 7, so values outside those
// bounds are adjusted there and not refused here.
struct DecisionWindow : Window {
    static auto fields() {
        return std::tuple{field("days", &DecisionWindow::days, 30), field("limit", &DecisionWindow::limit, 60)};
    }
};

struct Days {
    int days = 30;
    static auto fields() { return std::tuple{field("days", &Days::days, 30)}; }
};

// The members and the fallbacks in fields() repeat the same numbers, so a changed default has to
// be changed in both places.
struct CashForecast {
    int days_ahead = 30;
    int history_days = 90;
    int64_t priority_limit = 8;
    static auto fields() {
        using R = CashForecast;
        return std::tuple{field("days_ahead", &R::days_ahead, 30), field("history_days", &R::history_days, 90),
                          field("priority_limit", &R::priority_limit, 8)};
    }
};

// Both members stay empty when not given, and the digest then takes the current month or year for
// the one that is empty.
struct Month {
    std::optional<int64_t> month;
    std::optional<int64_t> year;
    static auto fields() { return std::tuple{field("month", &Month::month, nullptr), field("year", &Month::year, nullptr)}; }
};

// The status reaches the query as an exact match, so it has to be a stored value such as
// "pending", "approved" or "applied".
struct DecisionList {
    std::string status = "pending";
    int64_t limit = 100;
    static auto fields() {
        return std::tuple{field("status", &DecisionList::status, "pending").blank_as_fallback(),
                          field("limit", &DecisionList::limit, 100)};
    }
};

// decision_id is declared without a fallback, unlike the other fields here. user_id may be empty,
// in which case the decision is stored with a null applied_by.
struct DecisionChoice {
    int64_t decision_id = 0;
    std::optional<int64_t> user_id;
    static auto fields() {
        return std::tuple{field("decision_id", &DecisionChoice::decision_id),
                          field("user_id", &DecisionChoice::user_id, nullptr).acting()};
    }
};

// Kept apart from Days because the daily net sales fall back to 7 days, not 30.
struct RecentDays {
    int days = 7;
    static auto fields() { return std::tuple{field("days", &RecentDays::days, 7)}; }
};

// Requests carry 64-bit numbers while the digest takes int. An empty value must stay empty, since
// turning it into 0 would stop the digest from choosing the current month.
std::optional<int> narrowed(const std::optional<int64_t>& value) {
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

// The right shared by the alert, forecast, governance, growth, executive and decision operations.
// The HR, accounting and report operations name their own rights below.
const Access kInsights = Access::needs("ai_reports_view");
// Both caches: a sale, a stock change or a posting changes what the copilot and the executive view read.
const Memo kExecutiveMemo{45, kProductCaches | kReportingCaches};

}  // namespace

// Each entry ties a request struct to an operation name, the right it needs and a handler that
// passes the struct's members to the insight function. The handlers hold no rules of their own,
// apart from the extra right checked in apply_ai_decision. A new operation needs a struct whose
// fields() lists its arguments.
void register_insight_operations(OperationRegistry& r) {
    r.add<AlertWindow>({"get_fraud_leakage_alerts", kInsights},
                       [](Database& db, const AlertWindow& q) -> Json { return get_fraud_leakage_alerts(db, q.days, q.limit); });
    r.add<CashForecast>({"get_autonomous_cashflow_commander", kInsights}, [](Database& db, const CashForecast& q) -> Json {
        return get_autonomous_cashflow_commander(db, q.days_ahead, q.history_days, q.priority_limit);
    });
    r.add<Days>({"get_financial_governance_digest", kInsights},
                [](Database& db, const Days& q) -> Json { return get_financial_governance_digest(db, q.days); });
    r.add<GrowthWindow>({"get_crm_ai_growth_actions", kInsights},
                        [](Database& db, const GrowthWindow& q) -> Json { return get_crm_ai_growth_actions(db, q.days, q.limit); });
    r.add<Month>({"get_hr_operational_digest", Access::needs("hr_view")}, [](Database& db, const Month& q) -> Json {
        return get_hr_operational_digest(db, narrowed(q.month), narrowed(q.year));
    });
    // This entry and the executive view below are the two that carry a memo, so a change to
    // kExecutiveMemo affects both.
    r.add<Days>({"get_accounting_ai_copilot", Access::needs("accounting_ai_view"), kExecutiveMemo},
                [](Database& db, const Days& q) -> Json { return get_accounting_ai_copilot(db, q.days); });
    r.add<Days>({"get_executive_command_center", kInsights, kExecutiveMemo},
                [](Database& db, const Days& q) -> Json { return get_executive_command_center(db, q.days); });
    r.add<RecentDays>({"get_daily_net_sales", Access::needs("reports_view")},
                      [](Database& db, const RecentDays& q) -> Json { return get_daily_net_sales(db, q.days); });
    r.add<RequiredPeriod>({"get_expenses_by_category", Access::needs("reports_view")}, [](Database& db, const RequiredPeriod& q) -> Json {
        return get_expenses_by_category(db, q.start_date, q.end_date);
    });
    r.add<DecisionList>({"get_ai_decisions", kInsights},
                        [](Database& db, const DecisionList& q) -> Json { return get_ai_decisions(db, q.status, q.limit); });
    r.add<DecisionWindow>({"generate_autonomous_profit_decisions", kInsights}, [](Database& db, const DecisionWindow& q) -> Json {
        return generate_autonomous_profit_decisions(db, q.days, q.limit);
    });
    // This handler also takes the raw Args, because the second access check needs them and the
    // typed request does not carry them.
    r.add<DecisionChoice>({"apply_ai_decision", kInsights},
                          [](Database& db, const DecisionChoice& q, const Args& args) -> Json {
                              // A price decision edits the product, so it needs the right to edit products too.
                              auto type = ai_decision_type(db, q.decision_id);
                              // An unknown id has no type and skips the check, and
                              // apply_ai_decision then answers that the decision was not found.
                              // The check has to come before that call, which changes the price
                              // and commits. A restock needs no more than the insight right.
                              if (type && (*type == "price_increase" || *type == "price_decrease"))
                                  require_access(db, args, Access::needs("products_edit"), "apply_ai_decision");
                              return apply_ai_decision(db, q.decision_id, q.user_id);
                          });
}

}  // namespace orvessa
