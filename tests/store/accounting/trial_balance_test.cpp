// Trial balance periods and the integrity report's invoice arithmetic.
#include <gtest/gtest.h>

#include "store/accounting/trial_balance.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

using TrialBalanceTest = AccountingTest;

Json row_of(const Json& rows, const std::string& code) {
    for (const Json& row : rows)
        if (row["code"] == code) return row;
    return nullptr;
}

TEST_F(TrialBalanceTest, OpeningNetAndClosingNetOfAPeriod) {
    conn().exec("UPDATE accounts SET opening_balance = 1000, current_balance = 1000 WHERE code = '111'");
    conn().exec("UPDATE accounts SET opening_balance = -1000, current_balance = -1000 WHERE code = '31'");
    post({line("111", 0, 200), line("52", 200, 0)}, "2026-01-20");
    post({line("111", 50, 0), line("41", 0, 50)}, "2026-02-10 14:00");
    post({line("111", 7, 0), line("41", 0, 7)}, "2026-04-01");
    Json cash = row_of(call("get_trial_balance", Json::array({"2026-02-01", "2026-03-31"})), "111");
    EXPECT_DOUBLE_EQ(cash["pre_credit"].get<double>(), 200);
    EXPECT_DOUBLE_EQ(cash["opening_net"].get<double>(), 800);
    EXPECT_DOUBLE_EQ(cash["total_debit"].get<double>(), 50);
    EXPECT_DOUBLE_EQ(cash["closing_net"].get<double>(), 850);
    EXPECT_DOUBLE_EQ(cash["closing_debit"].get<double>(), 850);
    EXPECT_DOUBLE_EQ(cash["closing_credit"].get<double>(), 0);

    Json unbounded = row_of(trial_balance_rows(*db, std::nullopt, std::string("2026-03-31")), "111");
    EXPECT_DOUBLE_EQ(unbounded["pre_debit"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(unbounded["total_credit"].get<double>(), 200);
    Json idle = row_of(trial_balance_rows(*db, std::nullopt, std::nullopt), "53");
    EXPECT_DOUBLE_EQ(idle["closing_net"].get<double>(), 0);
}

TEST_F(TrialBalanceTest, MemoIsClearedByAPosting) {
    EXPECT_DOUBLE_EQ(row_of(call("get_trial_balance"), "111")["total_debit"].get<double>(), 0);
    post({line("111", 9, 0), line("41", 0, 9)});
    EXPECT_DOUBLE_EQ(row_of(call("get_trial_balance"), "111")["total_debit"].get<double>(), 9);
}

struct MathCase {
    double total;
    double delivery_fee;
    int mismatches;
};

class InvoiceMathTest : public AccountingTest, public ::testing::WithParamInterface<MathCase> {};

TEST_P(InvoiceMathTest, DiscountAsPercentOrAmountWithOrWithoutDelivery) {
    conn().execute("INSERT INTO invoices (invoice_number, subtotal, discount_value, tax_amount, total, delivery_fee, "
                   "is_posted) VALUES ('I', 100, 10, 9, ?, ?, 0)",
                   Json::array({GetParam().total, GetParam().delivery_fee}));
    EXPECT_EQ(call("get_accounting_integrity_report")["invoice_math_mismatch"], GetParam().mismatches);
    EXPECT_EQ(live_integrity_report(conn())["invoice_math_mismatch"], GetParam().mismatches);
}

INSTANTIATE_TEST_SUITE_P(Readings, InvoiceMathTest,
                         ::testing::Values(MathCase{99, 0, 0}, MathCase{104, 5, 0}, MathCase{99.04, 0, 0},
                                           MathCase{120, 0, 1}, MathCase{99.06, 0, 1}));

}  // namespace
