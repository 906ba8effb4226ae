// The cash book's running balance and the cost of goods sold by invoice lines.
#include <gtest/gtest.h>

#include "store/core/errors.hpp"
#include "tests/store/cash/cash_fixture.hpp"

using namespace orvessa;
using orvessa::testing::CashTest;

namespace {

using CashBookTest = CashTest;

TEST_F(CashBookTest, EachRowKeepsTheBalanceAfterIt) {
    struct Step {
        const char* type;
        double amount;
        double balance_after;
    };
    for (const Step& step : {Step{"in", 100, 100}, Step{"out", 30, 70}, Step{"fee", 5.5, 64.5}, Step{"in", 0.5, 65}}) {
        int64_t id = call("add_cash_transaction", Json::array({step.type, step.amount, "row"})).get<int64_t>();
        EXPECT_DOUBLE_EQ(scalar("SELECT balance_after FROM cash_transactions WHERE id = ?", Json::array({id})).get<double>(),
                         step.balance_after);
    }
    EXPECT_DOUBLE_EQ(call("get_cash_balance").get<double>(), 65);
    EXPECT_THROW(call("add_cash_transaction", Json::array({"in", 0})), UserError);
    Json rows = call("get_cash_transactions", Json::array({"2026-03-15", "2026-03-15"}));  // today, local
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["transaction_type"], "in");  // newest first
    EXPECT_DOUBLE_EQ(rows[0]["amount"].get<double>(), 0.5);
    EXPECT_TRUE(call("get_cash_transactions", Json::array({"2026-03-14", "2026-03-14"})).empty());
    EXPECT_EQ(count("journal_entries"), 0);  // the book stands apart from the ledger
}

TEST_F(CashBookTest, CostOfGoodsSoldCountsCompletedInvoicesInTheDates) {
    int64_t tea = add_product("شاي", "100", {{"stock_qty", 50}, {"cost_price", 5}});
    sale(Json::array({line(tea, 3, 10)}), 30);
    sale(Json::array({line(tea, 2, 10)}), 20);
    EXPECT_DOUBLE_EQ(call("get_cogs_distributed", Json::array({"2026-03-01", "2026-03-31"})).get<double>(), 25);
    EXPECT_DOUBLE_EQ(call("get_cogs_distributed", Json::array({"2026-04-01", "2026-04-30"})).get<double>(), 0);
}

}  // namespace
