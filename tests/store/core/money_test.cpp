// Half-to-even rounding on the exact binary value.
#include <gtest/gtest.h>

#include "store/core/money.hpp"

using orvessa::round_money;

struct RoundingCase {
    double value;
    int places;
    double expected;
};

class MoneyRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(MoneyRounding, RoundsTheStoredBinaryValueHalfToEven) {
    const auto& c = GetParam();
    EXPECT_EQ(round_money(c.value, c.places), c.expected) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneyRounding,
                         ::testing::Values(RoundingCase{5.625, 2, 5.62},     // exact tie goes to even
                                           RoundingCase{5.635, 2, 5.63},     // binary value lies below the tie
                                           RoundingCase{0.125, 2, 0.12},     // exact tie
                                           RoundingCase{0.375, 2, 0.38},     // exact tie to even upwards
                                           RoundingCase{2.675, 2, 2.67},     // binary value below
                                           RoundingCase{0.03125, 4, 0.0312},  // exact tie at cost precision
                                           RoundingCase{-5.625, 2, -5.62},   // symmetric
                                           RoundingCase{-0.001, 2, 0.0},     // no negative zero
                                           RoundingCase{37.5 * 0.15, 2, 5.62}));

TEST(Money, ToleranceComparison) {
    EXPECT_TRUE(orvessa::money_equal(100.0001, 100.0));
    EXPECT_FALSE(orvessa::money_equal(100.001, 100.0));
}
