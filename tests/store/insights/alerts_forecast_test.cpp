// Fraud alerts at and just below each threshold, the cash forecast with and without history, the governance
// digest's tax gap and the customer segments.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "tests/store/insights/insights_fixture.hpp"

namespace orvessa::testing {
namespace {

// Compares computed figures with rows that the tests write straight into the store's tables. The
// fraud cases are data: each entry pairs a setup that writes the rows with the alerts that must
// come out, and one parameterised test runs the setup, reduces the alerts to three fields and
// compares the whole ordered list. An extra alert therefore fails a case just as a missing one
// does, so a setup must stay below the thresholds it is not about. The other tests stand alone and
// count their dates back from the fixture's today, 2026-03-15.
struct AlertCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Receives the base fixture and the ids of a user and a product made just before; a case that
    // needs neither leaves those parameters unnamed.
    std::function<void(InsightsTest&, int64_t user, int64_t product)> setup;
    Json expected;  // the alerts' [area, severity, score] in order
};

// The row writers are protected in the base fixture. These using declarations make them public
// under this class, so that the free functions and the lambdas of the table can call them.
class FraudAlertTest : public InsightsTest, public ::testing::WithParamInterface<AlertCase> {
public:
    using InsightsTest::drawer;
    using InsightsTest::give_back;
    using InsightsTest::invoice;
    using InsightsTest::line;
};

// `sales` non-draft sales and `returns` returns of one user today.
void sales_and_returns(InsightsTest& t, int64_t user, int sales, int returns) {
    // The cast is valid because only the parameterised test runs a setup, and it passes itself, an
    // object derived from FraudAlertTest. Through the base reference the protected writers could
    // not be called.
    auto& f = static_cast<FraudAlertTest&>(t);
    for (int i = 0; i < sales; ++i) f.invoice({{"user_id", user}});
    for (int i = 0; i < returns; ++i) f.give_back(user);
}

// The subtotal is fixed at 200, so the percentage is half the amount: 70 is 35 %, and 69.98 is
// 34.99 %, just below the threshold.
void discounted(InsightsTest& t, double discount) {
    static_cast<FraudAlertTest&>(t).invoice({{"subtotal", 200}, {"discount_value", discount}});
}

// Puts all lines on one invoice. Two pieces at a cost of 10 cost 20, so a `loss_each` of 5 books a
// line total of 15.
void below_cost(InsightsTest& t, int64_t product, int lines, double loss_each) {
    auto& f = static_cast<FraudAlertTest&>(t);
    int64_t id = f.invoice();
    for (int i = 0; i < lines; ++i) f.line(id, product, 2, 10, 20 - loss_each);
}

void statuses(InsightsTest& t, const char* status, int count) {
    for (int i = 0; i < count; ++i) static_cast<FraudAlertTest&>(t).invoice({{"status", status}});
}

// A null `reference` marks a movement as manual, and only such movements count for the cash drawer
// alert; the case with reference 7 moves 3000 in six steps and stays silent.
void moves(InsightsTest& t, int64_t user, int count, double amount, Json reference = nullptr) {
    for (int i = 0; i < count; ++i) static_cast<FraudAlertTest&>(t).drawer(user, "pay_out", amount, reference);
}

TEST_P(FraudAlertTest, RaisesExactlyTheExpectedAlerts) {
    int64_t user = add_user("till", 1);
    int64_t product = add_product("شاي", "100");
    GetParam().setup(*this, user, product);
    Json alerts = call("get_fraud_leakage_alerts");
    Json seen = Json::array();
    // Three values in braces append one nested array per alert, and the comparison below includes
    // their order.
    for (const Json& alert : alerts) seen.push_back({alert["area"], alert["severity"], alert["score"]});
    EXPECT_EQ(seen, GetParam().expected) << alerts.dump(1);
}

// The returns ratio compares counts, not money: 3 returns on 20 sales are 15 %, though the
// fixture's returns are worth 10 and its sales 100. The expected scores follow 40 plus the
// percentage, so 15 % gives 55, 25 % gives 65 and 100 % stops at 95. Four returns on four sales
// raise nothing, because four sales are too few to judge, while five are enough.
const AlertCase kAlertCases[] = {
    {"FourSalesFourReturns", [](auto& t, auto u, auto) { sales_and_returns(t, u, 4, 4); }, Json::array()},
    {"RatioJustBelow15", [](auto& t, auto u, auto) { sales_and_returns(t, u, 20, 2); }, Json::array()},
    {"RatioAt15", [](auto& t, auto u, auto) { sales_and_returns(t, u, 20, 3); },
     Json::array({{"returns", "medium", 55}})},
    {"RatioAt25IsHigh", [](auto& t, auto u, auto) { sales_and_returns(t, u, 20, 5); },
     Json::array({{"returns", "high", 65}})},
    {"ScoreCappedAt95", [](auto& t, auto u, auto) { sales_and_returns(t, u, 5, 5); },
     Json::array({{"returns", "high", 95}})},
    {"DraftsDoNotCount",
     [](auto& t, auto u, auto) {
         // If the draft counted, the user would reach five sales with a ratio of 80 % and the
         // alert would appear.
         sales_and_returns(t, u, 4, 4);
         static_cast<FraudAlertTest&>(t).invoice({{"user_id", u}, {"status", "draft"}});
     },
     Json::array()},
    {"DiscountJustBelow35", [](auto& t, auto, auto) { discounted(t, 69.98); }, Json::array()},
    {"DiscountAt35", [](auto& t, auto, auto) { discounted(t, 70); }, Json::array({{"discounts", "medium", 80}})},
    {"DiscountAt50IsHigh", [](auto& t, auto, auto) { discounted(t, 100); }, Json::array({{"discounts", "high", 95}})},
    {"FourSmallManualMoves", [](auto& t, auto u, auto) { moves(t, u, 4, 10); }, Json::array()},
    {"FiveManualMoves", [](auto& t, auto u, auto) { moves(t, u, 5, 10); },
     Json::array({{"cash_drawer", "medium", 50}})},
    {"OneManualMoveOf1000", [](auto& t, auto u, auto) { moves(t, u, 1, 1000); },
     Json::array({{"cash_drawer", "medium", 43}})},
    {"ManyLargeMovesAreHigh", [](auto& t, auto u, auto) { moves(t, u, 10, 600); },
     Json::array({{"cash_drawer", "high", 90}})},
    {"MovesWithAReferenceAreNotManual", [](auto& t, auto u, auto) { moves(t, u, 6, 500, 7); }, Json::array()},
    {"TwoSmallLossLines", [](auto& t, auto, auto p) { below_cost(t, p, 2, 5); }, Json::array()},
    {"ThreeLossLines", [](auto& t, auto, auto p) { below_cost(t, p, 3, 5); }, Json::array({{"margin", "medium", 52}})},
    {"OneLineLosing200", [](auto& t, auto, auto p) {
         // Thirty pieces cost 300 and sell for 100, a loss of 200, which is enough for an alert
         // from a single line.
         auto& f = static_cast<FraudAlertTest&>(t);
         f.line(f.invoice(), p, 30, 10, 100);
     },
     Json::array({{"margin", "medium", 46}})},
    {"LossOf500IsHigh", [](auto& t, auto, auto p) {
         // Sixty pieces cost 600 and sell for 100, a loss of 500, where the severity turns high.
         auto& f = static_cast<FraudAlertTest&>(t);
         f.line(f.invoice(), p, 60, 10, 100);
     },
     Json::array({{"margin", "high", 49}})},
    {"NineCancelled", [](auto& t, auto, auto) { statuses(t, "cancelled", 9); }, Json::array()},
    {"TenPending", [](auto& t, auto, auto) { statuses(t, "pending", 10); },
     Json::array({{"invoice_status", "medium", 55}})},
    {"HighBeforeMediumAtEqualScores",
     [](auto& t, auto u, auto) {
         // The medium alert's rows are written first, so the expected order cannot come from the
         // order of insertion. The discount invoice names no user and leaves the ratio at 16 of
         // 40.
         discounted(t, 70);                // medium 80
         sales_and_returns(t, u, 40, 16);  // 40 % -> high 80
     },
     Json::array({{"returns", "high", 80}, {"discounts", "medium", 80}})},
};

INSTANTIATE_TEST_SUITE_P(Thresholds, FraudAlertTest, ::testing::ValuesIn(kAlertCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The arguments are the days to look back and the largest number of alerts. Both are raised to a
// minimum when the caller asks for less.
TEST_F(InsightsTest, AlertsReadOnlyTheWindowAndClampTheLimit) {
    int64_t user = add_user("till", 1);
    // These invoices and the returns below lie outside 30 days but inside 60. Within 30 days only
    // five ordinary sales remain; within 60 the twelve cancelled invoices and five returns on five
    // sales give one alert each.
    for (int i = 0; i < 12; ++i) invoice({{"status", "cancelled"}, {"created_at", "2026-02-01 10:00:00"}});
    for (int i = 0; i < 5; ++i) invoice({{"user_id", user}});
    for (int i = 0; i < 5; ++i) give_back(user, "2026-02-01 10:00:00");
    EXPECT_TRUE(call("get_fraud_leakage_alerts", {30, 25}).empty());  // days 30 begin on 2026-02-13
    EXPECT_EQ(call("get_fraud_leakage_alerts", {3, 25}).size(), 0u);   // at least 7 days
    EXPECT_EQ(call("get_fraud_leakage_alerts", {60, 25}).size(), 2u);
    // Discounts of 90 % add enough alerts to the two above to overfill the list, so a limit of 1
    // comes back as five rows.
    for (int i = 0; i < 7; ++i) invoice({{"subtotal", 10}, {"discount_value", 9}});
    EXPECT_EQ(call("get_fraud_leakage_alerts", {60, 1}).size(), 5u);  // the limit is at least 5
}

TEST_F(InsightsTest, ForecastWithoutHistoryIsFlatAndHighWhenCashIsNegative) {
    // Too old to enter the daily averages, yet still part of the book balance. With averages of
    // zero, each forecast day closes at the same -250.
    cash("out", 250, "2025-06-01 10:00:00");  // before any history window
    Json result = call("get_autonomous_cashflow_commander", {3, 90, 8});
    ASSERT_EQ(result["forecast"].size(), 7u);  // days ahead at least 7
    EXPECT_EQ(result["forecast"][0]["date"], "2026-03-16");
    for (const Json& day : result["forecast"]) {
        EXPECT_EQ(day["closing_balance"], -250);
        EXPECT_EQ(day["risk"], "high");
    }
    EXPECT_EQ(result["summary"]["projected_min_balance"], -250);
    EXPECT_EQ(result["summary"]["critical_days_count"], 7);
    EXPECT_EQ(result["history_points"], 0);
    EXPECT_EQ(result["actions"][0]["title"], "عجز نقدي متوقع");
    EXPECT_EQ(call("get_autonomous_cashflow_commander", {500, 90, 8})["forecast"].size(), 90u);
}

// Averages divide by the days that had movements, not by the length of the window: 400 in and 60
// out over two days give 200 and 30. Each forecast day then adds 170 to the balance of 340, so the
// first closes at 510 and the seventh at 340 + 7 x 170 = 1530.
TEST_F(InsightsTest, ForecastCarriesTheAverageDayForwardWithPriorities) {
    cash("in", 300, "2026-03-10 10:00:00");
    cash("in", 100, "2026-03-12 10:00:00");
    cash("out", 60, "2026-03-12 11:00:00");
    // Balances run 100, 200, 300 and 400. The inactive customer owes the most, so it would head
    // the priorities and lift the receivables from 600 to 1000 if it were counted.
    for (int i = 0; i < 4; ++i)
        insert("customers", {{"name", "C" + std::to_string(i)}, {"balance", 100 * (i + 1)}, {"is_active", i != 3 ? 1 : 0}});
    insert("suppliers", {{"name", "S"}, {"balance", 50}, {"is_active", 1}});
    Json result = call("get_autonomous_cashflow_commander", {7, 30, 2});
    // Two days with movements: in 200 and out 30 a day; the book stands at 340.
    EXPECT_EQ(result["summary"]["avg_daily_in"], 200);
    EXPECT_EQ(result["summary"]["avg_daily_out"], 30);
    EXPECT_EQ(result["summary"]["current_cash_balance"], 340);
    EXPECT_EQ(result["forecast"][0]["closing_balance"], 510);
    EXPECT_EQ(result["forecast"][6]["closing_balance"], 1530);
    EXPECT_EQ(result["forecast"][0]["risk"], "low");
    EXPECT_EQ(result["history_points"], 2);
    ASSERT_EQ(result["collection_priorities"].size(), 3u);  // the limit is at least 3; the inactive one is left out
    EXPECT_EQ(result["collection_priorities"][0]["balance"], 300);
    // 40 % of the 300 owed; the supplier's suggestion below is 30 % of 50.
    EXPECT_EQ(result["collection_priorities"][0]["suggested_collection"], 120);
    EXPECT_EQ(result["payment_priorities"][0]["suggested_payment"], 15);
    EXPECT_EQ(result["summary"]["total_receivables"], 600);
}

// Expected tax applies the rate after the discount: (100 - 10) x 16 % = 14.4. The gap is booked
// minus expected, 10 - 14.4 = -4.4, so a negative gap means too little was booked.
TEST_F(InsightsTest, GovernanceDigestComparesBookedTaxWithTheRates) {
    invoice({{"subtotal", 100}, {"discount_value", 10}, {"tax_rate", 16}, {"tax_amount", 10}, {"total", 100}});
    // An unposted invoice still counts as a sale, and its 50 at a rate of 2 adds 100 to the gross
    // of 200. The draft below enters no figure.
    invoice({{"subtotal", 50}, {"tax_rate", 0}, {"total", 50}, {"is_posted", 0}, {"exchange_rate", 2}});
    invoice({{"subtotal", 999}, {"tax_rate", 16}, {"tax_amount", 999}, {"status", "draft"}});
    Json digest = call("get_financial_governance_digest", {30});
    EXPECT_EQ(digest["gross_sales"], 200);
    EXPECT_EQ(digest["booked_tax"], 10);
    EXPECT_EQ(digest["expected_tax"], 14.4);
    EXPECT_EQ(digest["tax_gap"], -4.4);
    EXPECT_EQ(digest["unposted_invoices"], 1);
    EXPECT_EQ(digest["high_risk_alerts"], 0);
    EXPECT_EQ(digest["status"], "watch");
}

// The customers overlap on purpose: `vip` also has a balance and points, and `owing` has points as
// well, so the result shows which rule is tried first.
TEST_F(InsightsTest, CustomersFallIntoTheFirstMatchingSegment) {
    auto customer = [&](const std::string& name, double balance, double points) {
        return insert("customers", {{"name", name}, {"balance", balance}, {"loyalty_points", points}, {"is_active", 1}});
    };
    int64_t vip = customer("vip", 500, 500);
    int64_t lapsed = customer("lapsed", 0, 0);
    int64_t owing = customer("owing", 20, 500);
    // More than 100 points are needed: 101 qualifies and 100 does not. Neither customer has bought
    // anything, which leaves the recency null and does not count as churn.
    customer("points", 0, 101);
    customer("plain", 0, 100);
    invoice({{"customer_id", vip}, {"total", 5000}});
    invoice({{"customer_id", lapsed}, {"total", 40}, {"created_at", "2026-01-29 10:00:00"}});  // 45 days ago
    invoice({{"customer_id", owing}, {"total", 30}});
    Json rows = call("get_crm_ai_growth_actions", {90, 30});
    // The map sorts by name and loses the order of the rows, which the checks on the first, second
    // and last row cover.
    std::map<std::string, std::string> segments;
    for (const Json& row : rows) segments[row["name"].get<std::string>()] = row["segment"].get<std::string>();
    EXPECT_EQ(segments, (std::map<std::string, std::string>{{"vip", "vip"}, {"lapsed", "churn_risk"},
                                                            {"owing", "receivable"}, {"points", "loyalty_ready"},
                                                            {"plain", "regular"}}));
    EXPECT_EQ(rows[0]["name"], "vip");
    EXPECT_EQ(rows[1]["recency_days"], 45);
    EXPECT_TRUE(rows.back()["recency_days"].is_null());
}

TEST_F(InsightsTest, HrDigestRatesAttendanceAndFlagsPendingPayroll) {
    int64_t employee = insert("hr_employees", {{"name", "E"}, {"is_active", 1}});
    // Eight days present of ten give 80 %. Each of the ten days carries 13 late minutes, the
    // absent ones included, which makes 130.
    for (int day = 1; day <= 10; ++day)
        insert("hr_attendance", {{"employee_id", employee}, {"date", "2026-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day)},
                                 {"status", day <= 8 ? "present" : "absent"}, {"late_minutes", 13}});
    insert("hr_payroll", {{"employee_id", employee}, {"month", 3}, {"year", 2026}, {"net_salary", 900}, {"status", "pending"}});
    Json digest = call("get_hr_operational_digest");
    EXPECT_EQ(digest["attendance_rate"], 80);
    EXPECT_EQ(digest["late_minutes"], 130);
    Json titles = Json::array();
    for (const Json& alert : digest["alerts"]) titles.push_back(alert["title"]);
    EXPECT_EQ(titles, Json::array({"انخفاض نسبة الحضور", "ارتفاع التأخير", "رواتب معلقة"}));
    // February has neither attendance nor payroll rows; an empty month raises no alert for low
    // attendance.
    EXPECT_TRUE(call("get_hr_operational_digest", {2, 2026})["alerts"].empty());
}

}  // namespace
}  // namespace orvessa::testing
