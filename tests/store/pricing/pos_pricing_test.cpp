// The till's promotion index (with the cart's currency) and the two-product bundle offers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/pricing/bundle_offers.hpp"
#include "store/pricing/pos_promotion_book.hpp"

namespace orvessa::testing {
namespace {

// Checks the pricing the till does in memory, with no database. The feed built here goes into the
// promotion book, which picks one promotion for a product and a price and keeps the bundle offers
// apart. The bundle calculation takes cart lines and offers, counts whole pairs, and spreads the
// discount over the lines. Amounts in the feed are in base currency, so a cart in another currency
// passes its rate.
Json feed() {
    return {{"global", Json::array({{{"name", "All 10%"}, {"discount_type", "percentage"}, {"discount_value", 10}}})},
            {"product_specific",
             Json::array({{{"name", "Fixed 7"}, {"discount_type", "fixed"}, {"discount_value", 7}, {"product_id", 1}},
                          {{"name", "Zero"}, {"discount_type", "fixed"}, {"discount_value", 0}, {"product_id", 1}}})},
            {"bundle_2", Json::array({{{"name", "Pair"}, {"bundle_price", 10}, {"product_ids", {1, 2}}}})}};
}

TEST(PosPromotionBook, LowestFinalPriceWinsAndFixedAmountsFollowTheCartRate) {
    PosPromotionBook book(feed());
    PosPromotionChoice base = book.choose(1, 20);  // fixed 7 beats 10 % of 20
    EXPECT_DOUBLE_EQ(base.discount, 7);
    EXPECT_EQ(base.promotion->name, "Fixed 7");
    // In a cart of rate 3.5 the price 35 ILS shows as 10: the fixed 7 ILS is 2 in that currency, 10 % is 1.
    PosPromotionChoice usd = book.choose(1, 10, 3.5);
    EXPECT_DOUBLE_EQ(usd.discount, 2);
    EXPECT_DOUBLE_EQ(usd.final_price, 8);
    EXPECT_DOUBLE_EQ(book.choose(1, 5).final_price, 0);  // never below 0
    // Product 2 appears only in the bundle, which choose() does not weigh, so the global 10 % is
    // its one candidate.
    EXPECT_EQ(book.choose(2, 20).promotion->name, "All 10%");
    ASSERT_EQ(book.bundles().size(), 1u);
}

// Quantities and unit prices of products 1 and 2, then the expected total discount, pairs and
// first line's share, for a bundle price of 10.
struct BundleCase {
    double qty_a, qty_b, price_a, price_b;
    double total;
    int64_t pairs;
    double share_a;
};

class BundleOffers : public ::testing::TestWithParam<BundleCase> {};

TEST_P(BundleOffers, PairsDiscountAndShares) {
    const BundleCase& c = GetParam();
    std::vector<PosBundleOffer> offers = {{"A+B", 10, 1, 2}};
    BundleResult result = calculate_bundle_discount({{1, c.qty_a, c.price_a}, {2, c.qty_b, c.price_b}}, offers);
    EXPECT_NEAR(result.total_discount, c.total, 1e-9);
    // Without a pair there is no group to index, so the case ends here.
    if (c.pairs == 0) {
        EXPECT_TRUE(result.groups.empty());
        EXPECT_TRUE(result.label.empty());
        return;
    }
    ASSERT_EQ(result.groups.size(), 1u);
    EXPECT_EQ(result.groups[0].pairs, c.pairs);
    // The expected share is written with four decimals, hence the wider tolerance; the two shares
    // must still add up to the total.
    EXPECT_NEAR(result.line_discounts[0], c.share_a, 1e-4);
    EXPECT_NEAR(result.line_discounts[0] + result.line_discounts[1], c.total, 1e-9);
    EXPECT_EQ(result.label, "A+B x" + std::to_string(c.pairs));
    EXPECT_EQ(result.line_labels[1], result.label);
}

// A pair saves 6 + 5 - 10 = 1, so two pairs save 2, and the first line bears 2 x 6 / 11 = 1.0909.
// Three of the first product give the same share as two, because only paired units count.
INSTANTIATE_TEST_SUITE_P(Cases, BundleOffers,
                         ::testing::Values(BundleCase{3, 2, 6, 5, 2.0, 2, 1.0909}, BundleCase{2, 2, 6, 5, 2.0, 2, 1.0909},
                                           BundleCase{1, 1, 4, 5, 0, 0, 0},      // cheaper than the bundle: no offer
                                           BundleCase{0.5, 3, 6, 5, 0, 0, 0}));  // no whole pair

TEST(BundleOffersSpread, AProductOnTwoLinesSharesByQuantityAndTakesItsLastPrice) {
    std::vector<PosBundleOffer> offers = {{"", 10, 1, 2}};
    // Product 1 has one unit on each of two lines, which together make two pairs with product 2.
    // Its price is the 6 of the last line; the 9 of the first would give a discount of 8.
    BundleResult result = calculate_bundle_discount({{1, 1, 9}, {2, 2, 5}, {1, 1, 6}}, offers);
    EXPECT_EQ(result.groups.at(0).pairs, 2);
    EXPECT_NEAR(result.total_discount, 2.0, 1e-9);  // (6 + 5 - 10) x 2
    EXPECT_NEAR(result.line_discounts[0], result.line_discounts[2], 1e-12);
    // An offer without a name is labelled Bundle.
    EXPECT_EQ(result.label, "Bundle x2");
}

}  // namespace
}  // namespace orvessa::testing
