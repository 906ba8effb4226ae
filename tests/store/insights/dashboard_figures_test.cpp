// The dashboard's charts read the books: each day's net sales equal the sales summary of that day, and the
// month's expenses sum by category in the base currency.
#include <nlohmann/json.hpp>

#include "tests/store/insights/insights_fixture.hpp"

namespace orvessa::testing {
namespace {

TEST_F(InsightsTest, DailyNetSalesEqualTheSummaryOfEachDay) {
    invoice({{"total", 120}});
    invoice({{"total", 30}, {"exchange_rate", 2}, {"created_at", "2026-03-12 21:30:00"}});  // 03-13 locally
    invoice({{"total", 500}, {"is_posted", 0}});
    invoice({{"total", 70}, {"created_at", "2026-03-08 10:00:00"}});  // eight days ago: outside the week
    give_back(nullptr);
    Json week = call("get_daily_net_sales");
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week[0]["date"], "2026-03-09");
    EXPECT_EQ(week[6]["date"], "2026-03-15");
    for (const Json& day : week)
        EXPECT_EQ(day["net_sales"], call("get_sales_summary", {day["date"], day["date"]})["total_sales"]) << day["date"];
    EXPECT_EQ(week[6]["net_sales"], 110);
    EXPECT_EQ(week[4]["net_sales"], 60);
    EXPECT_EQ(call("get_daily_net_sales", {90}).size(), 31u);
}

TEST_F(InsightsTest, ExpensesSumByCategoryInTheBaseCurrency) {
    auto expense = [&](const char* category, double amount, double rate, const char* at) {
        insert("expenses", {{"category", category}, {"amount", amount}, {"exchange_rate", rate}, {"expense_date", at}});
    };
    expense("rent", 300, 1, "2026-03-02 08:00:00");
    expense("power", 40, 1, kToday);
    expense("power", 10, 3.5, kToday);
    expense("rent", 999, 1, "2026-02-28 20:00:00");  // 28 February locally too
    EXPECT_EQ(call("get_expenses_by_category", {"2026-03-01", "2026-03-15"}),
              Json::parse(R"([{"category": "rent", "total": 300.0}, {"category": "power", "total": 75.0}])"));
}

}  // namespace
}  // namespace orvessa::testing
