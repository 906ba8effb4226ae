// Shifts and the drawer: floats, totals, expected cash per shift in the base currency, over and short.
#include <gtest/gtest.h>

#include "store/core/errors.hpp"
#include "tests/store/cash/cash_fixture.hpp"

using namespace orvessa;
using orvessa::testing::CashTest;

namespace {

using ShiftTest = CashTest;

TEST_F(ShiftTest, ASaleAndARefundInOneShiftGiveItsTotals) {
    int64_t tea = add_product("شاي", "100", {{"stock_qty", 50}, {"cost_price", 5}});
    int64_t shift = open_shift(100);
    sale(Json::array({line(tea, 5, 10)}), 50, {{"user_id", cashier}});
    drawer_move("return", -20);
    Json closing = close_shift(shift, 130);
    EXPECT_DOUBLE_EQ(closing["expected_cash"].get<double>(), 130);
    EXPECT_DOUBLE_EQ(closing["difference"].get<double>(), 0);
    Json row = query("SELECT * FROM shifts WHERE id = ?", Json::array({shift}))[0];
    EXPECT_DOUBLE_EQ(row["total_sales"].get<double>(), 50);
    EXPECT_DOUBLE_EQ(row["total_returns"].get<double>(), 20);
    EXPECT_DOUBLE_EQ(row["closing_cash"].get<double>(), 130);
    EXPECT_EQ(row["status"], "closed");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM drawer_transactions WHERE shift_id = ? AND type = 'opening_balance' "
                     "AND reference_type = 'shift' AND reference_id = ? AND notes = 'افتتاح وردية'",
                     Json::array({shift, shift})).get<int>(), 1);
}

TEST_F(ShiftTest, TheSecondShiftExpectsOnlyItsOwnMovementsConvertedToTheBase) {
    int64_t first = open_shift(100);
    drawer_move("pay_in", 10, "USD", 3.7);
    close_shift(first, 137);
    int64_t second = open_shift(200);
    drawer_move("pay_in", 50, "USD", 3.7);
    drawer_move("pay_out", -20);
    // Another user's movement stays out of this cashier's shift.
    call("add_drawer_transaction", Json::array({1, 1, "pay_in", 999}));
    EXPECT_DOUBLE_EQ(call("get_shift_expected_cash", Json::array({second})).get<double>(), 365);
    Json closing = close_shift(second, 360);
    EXPECT_DOUBLE_EQ(closing["expected_cash"].get<double>(), 365);
    EXPECT_DOUBLE_EQ(closing["difference"].get<double>(), -5);
    Json row = query("SELECT expected_cash, cash_difference FROM shifts WHERE id = ?", Json::array({second}))[0];
    EXPECT_DOUBLE_EQ(row["cash_difference"].get<double>(), -5);
    // The drawer card keeps the store-wide figure, each movement at its rate.
    EXPECT_DOUBLE_EQ(call("get_drawer_balance").get<double>(), 100 + 37 + 200 + 185 - 20 + 999);
}

TEST_F(ShiftTest, AMovementWithoutAShiftStillCountsInTheDrawer) {
    int64_t id = drawer_move("pay_in", 100).get<int64_t>();
    drawer_move("pay_in", 50, "USD", 1.0);
    EXPECT_TRUE(scalar("SELECT shift_id FROM drawer_transactions WHERE id = ?", Json::array({id})).is_null());
    EXPECT_DOUBLE_EQ(call("get_drawer_balance").get<double>(), 150);
    EXPECT_TRUE(call("get_active_shift", Json::array({cashier})).is_null());
}

TEST_F(ShiftTest, TheNewestOpenShiftTakesTheMovements) {
    open_shift(10);
    int64_t newer = open_shift(20);
    EXPECT_EQ(call("get_active_shift", Json::array({cashier}))["id"].get<int64_t>(), newer);
    int64_t id = drawer_move("pay_in", 5).get<int64_t>();
    EXPECT_EQ(scalar("SELECT shift_id FROM drawer_transactions WHERE id = ?", Json::array({id})).get<int64_t>(), newer);
}

TEST_F(ShiftTest, RefusedClosingsChangeNothing) {
    int64_t shift = open_shift(50);
    struct Case {
        int64_t shift_id;
        double counted;
        const char* code;
    };
    for (const Case& c : {Case{shift, -1, "invalid_amount"}, Case{shift + 100, 10, "shift_not_found"}}) {
        try {
            close_shift(c.shift_id, c.counted);
            ADD_FAILURE() << "closed shift " << c.shift_id << " with " << c.counted;
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
    EXPECT_EQ(scalar("SELECT status FROM shifts WHERE id = ?", Json::array({shift})), "open");
    close_shift(shift, 50);
    try {
        close_shift(shift, 60);
        FAIL() << "closed a shift twice";
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "shift_closed");
    }
    EXPECT_DOUBLE_EQ(scalar("SELECT closing_cash FROM shifts WHERE id = ?", Json::array({shift})).get<double>(), 50);
}

TEST_F(ShiftTest, AShiftCannotOpenWithANegativeFloat) {
    EXPECT_THROW(open_shift(-5), UserError);
    EXPECT_EQ(count("shifts"), 0);
    EXPECT_EQ(count("drawer_transactions"), 0);
}

}  // namespace
