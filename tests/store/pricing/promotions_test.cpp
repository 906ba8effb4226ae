// Promotions: active by date, the store's choice and discount, the POS feed and choice, bundles and updates.
#include <gtest/gtest.h>

#include <tuple>

#include "store/pricing/promotions_store.hpp"
#include "store/core/errors.hpp"
#include "tests/store/parties/party_fixture.hpp"

using namespace orvessa;
using orvessa::testing::PartyTest;

namespace {

// The test clock's local day is 2026-03-15.
class PromotionTest : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        // Tests below depend on these prices: 10 and 6 are the highest fixed discounts that A and
        // B can take.
        a = product("A", 10.0);
        b = product("B", 6.0);
    }
    // Goes through add_promotion, so its checks apply and a refused promotion throws here. The
    // default dates cover the whole of March, which includes the clock's day.
    int64_t promotion(const std::string& name, const std::string& type, double value, Json product_ids,
                      bool apply_to_all = false, const std::string& start = "2026-03-01",
                      const std::string& end = "2026-03-31") {
        return call("add_promotion", Json::array({name, type, value, start, end, product_ids, apply_to_all}))
            .get<int64_t>();
    }
    // Keeps the order of the rows, so comparisons check the sorting as well as the content.
    std::vector<std::string> names(const Json& rows) {
        std::vector<std::string> out;
        for (const Json& row : rows) out.push_back(row["name"].get<std::string>());
        return out;
    }
    int64_t a = 0, b = 0;
};

TEST_F(PromotionTest, APromotionIsActiveFromItsFirstDayThroughItsLast) {
    promotion("ends today", "percentage", 5, Json::array({a}), false, "2026-03-01", "2026-03-15");
    promotion("starts today", "percentage", 5, Json::array({a}), false, "2026-03-15", "2026-03-20");
    promotion("starts tomorrow", "percentage", 5, Json::array({a}), false, "2026-03-16", "2026-03-20");
    promotion("ended yesterday", "percentage", 5, Json::array({a}), false, "2026-03-01", "2026-03-14");
    int64_t off = promotion("switched off", "percentage", 5, Json::array({a}));
    // Updates pass their fields by name in the third argument, and the positional list stays
    // empty.
    call("update_promotion", Json::array(), {{"promotion_id", off}, {"is_active", 0}});

    // The one that starts today was added later and also begins later, and it must come first.
    EXPECT_EQ(names(call("get_all_promotions", Json::array({true}))),
              (std::vector<std::string>{"starts today", "ends today"}));
    // Without the flag the list also holds the expired, future and switched-off promotions.
    EXPECT_EQ(call("get_all_promotions").size(), 5u);
    EXPECT_EQ(names(call("get_all_active_promotions")["product_specific"]),
              (std::vector<std::string>{"starts today", "ends today"}));
}

TEST_F(PromotionTest, TheStorePrefersTheProductsOwnPromotionThenTheBestGlobalOne) {
    promotion("global 5 off", "fixed", 5, Json::array(), true);
    promotion("global 2 off", "fixed", 2, Json::array(), true);
    promotion("A ten percent", "percentage", 10, Json::array({a}));
    // A bundle does not count as a product's own promotion, so B, which has only this one, falls
    // back to the global ones.
    promotion("A bundle", "bundle_2", 1, Json::array({a, b}));
    EXPECT_EQ(call("get_product_active_promotion", Json::array({a}))["name"], "A ten percent");
    // Among global promotions the larger saving wins, 5 off before 2 off.
    EXPECT_EQ(call("get_product_active_promotion", Json::array({b}))["name"], "global 5 off");

    // The result holds the final price, the discount and the promotion. 10 % of 40 is 4, leaving
    // 36, although the global 5 off would be cheaper.
    Json result = call("calculate_product_discount", Json::array({a, 40}));
    EXPECT_DOUBLE_EQ(result[0].get<double>(), 36);
    EXPECT_DOUBLE_EQ(result[1].get<double>(), 4);
    EXPECT_EQ(result[2]["name"], "A ten percent");

    // The POS, on the feed, picks the lowest final price: the fixed 5 gives 35 against 36.
    PromotionDiscount pos = choose_pos_promotion(call("get_all_active_promotions"), a, 40);
    EXPECT_DOUBLE_EQ(pos.final_price, 35);
    EXPECT_EQ(pos.promotion["name"], "global 5 off");
}

// Promotions that arrive already stored (a synchronised copy, an older file) may be too generous; the
// discount still stops at the price.
TEST_F(PromotionTest, AStoredPromotionAboveThePriceStillStopsAtZero) {
    // Written by SQL because add_promotion refuses such values; each product gets one promotion
    // that exceeds its price.
    for (auto [name, type, value, product] : {std::tuple{"too generous", "fixed", 25.0, a},
                                              std::tuple{"over a hundred percent", "percentage", 150.0, b}}) {
        conn().execute("INSERT INTO product_promotions (name, discount_type, discount_value, start_date, end_date) "
                       "VALUES (?, ?, ?, '2026-03-01', '2026-03-31')",
                       Json::array({name, type, value}));
        // The promotion's row id is read while the arguments are built, before this insert
        // replaces it.
        conn().execute("INSERT INTO promotion_products (promotion_id, product_id) VALUES (?, ?)",
                       Json::array({conn().last_insert_rowid(), product}));
    }
    Json fixed = call("calculate_product_discount", Json::array({a, 10}));
    EXPECT_DOUBLE_EQ(fixed[0].get<double>(), 0);
    EXPECT_DOUBLE_EQ(fixed[1].get<double>(), 10);  // at most the price
    // 150 % of 6 would be 9, so the discount is cut to 6 and the price ends at 0.
    Json percent = call("calculate_product_discount", Json::array({b, 6}));
    EXPECT_DOUBLE_EQ(percent[0].get<double>(), 0);
    EXPECT_DOUBLE_EQ(percent[1].get<double>(), 6);

    PromotionDiscount pos = choose_pos_promotion(call("get_all_active_promotions"), a, 10);
    EXPECT_DOUBLE_EQ(pos.final_price, 0);
    EXPECT_DOUBLE_EQ(pos.discount, 10);
}

TEST_F(PromotionTest, APromotionThatWouldMakeAPriceNegativeIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* type;
        double value;
        Json products;
        bool for_all;
    };
    // A fixed amount is measured against the cheapest product it covers: 7 is fine for A but not
    // for B, so the pair is refused. A percentage must lie between 0 and 100, and a bundle price
    // may not be negative.
    const Case refused[] = {{"fixed", 10.01, Json::array({a}), false},    // A costs 10
                            {"fixed", 7, Json::array({a, b}), false},      // B costs 6
                            {"fixed", 6.5, Json::array(), true},           // the cheapest product costs 6
                            {"percentage", 100.5, Json::array({a}), false},
                            {"percentage", -1, Json::array({a}), false},
                            {"bundle_2", -3, Json::array({a, b}), false}};
    for (const Case& c : refused) {
        try {
            promotion("bad", c.type, c.value, c.products, c.for_all);
            // Reached only when no exception came; it records the failure and the loop goes on
            // with the remaining cases.
            ADD_FAILURE() << c.type << " " << c.value << " was accepted";
        } catch (const UserError& error) {
            EXPECT_TRUE(error.code() == "promotion_below_zero" || error.code() == "promotion_negative") << error.code();
            EXPECT_FALSE(error.english().empty());
        }
    }
    // A refused promotion must leave no row behind, so the list is still empty after the six
    // attempts.
    EXPECT_EQ(call("get_all_promotions").size(), 0u);

    // Down to zero is allowed; raising a kept promotion past the price is refused and rolled back.
    int64_t id = promotion("exactly the price", "fixed", 6, Json::array({b}));
    promotion("all of it", "percentage", 100, Json::array({a}));
    EXPECT_THROW(call("update_promotion", Json::array(), {{"promotion_id", id}, {"discount_value", 6.5}}), UserError);
    EXPECT_DOUBLE_EQ(call("get_promotion", Json::array({id}))["discount_value"].get<double>(), 6);
    // 9 is below A's price but above B's 6. The new product list must be undone together with the
    // discount, so one product remains linked.
    EXPECT_THROW(call("update_promotion", Json::array(), {{"promotion_id", id}, {"product_ids", Json::array({a, b})},
                                                          {"discount_value", 9}}),
                 UserError);
    EXPECT_EQ(call("get_promotion_products", Json::array({id})).size(), 1u);
}

TEST_F(PromotionTest, WithoutAPromotionThePriceStands) {
    Json result = call("calculate_product_discount", Json::array({a, 12.5}));
    // Without a promotion the price comes back unchanged, with a discount of 0 and null in place
    // of the promotion.
    EXPECT_EQ(result, Json::array({12.5, 0.0, nullptr}));
    PromotionDiscount pos = choose_pos_promotion(call("get_all_active_promotions"), a, 12.5);
    EXPECT_DOUBLE_EQ(pos.final_price, 12.5);
    EXPECT_TRUE(pos.promotion.is_null());
}

TEST_F(PromotionTest, TheBundleFeedHoldsOnlyPairsOfDistinctProducts) {
    // The repeated product is dropped, which leaves a valid pair, and the request to apply to all
    // is stored as 0.
    int64_t pair = promotion("A+B", "bundle_2", 12, Json::array({a, b, a}), true);
    int64_t broken = promotion("broken", "bundle_2", 9, Json::array({a, b}));
    // Removing a link by SQL leaves a stored bundle with one product, which the feed must skip.
    conn().execute("DELETE FROM promotion_products WHERE promotion_id = ? AND product_id = ?", Json::array({broken, b}));

    Json feed = call("get_all_active_promotions");
    ASSERT_EQ(feed["bundle_2"].size(), 1u);
    const Json& bundle = feed["bundle_2"][0];
    EXPECT_EQ(bundle["id"], pair);
    EXPECT_DOUBLE_EQ(bundle["bundle_price"].get<double>(), 12);
    EXPECT_EQ(bundle["product_ids"], Json::array({a, b}));
    EXPECT_TRUE(feed["global"].empty());  // a bundle never applies to all
    EXPECT_TRUE(feed["product_specific"].empty());
    EXPECT_EQ(call("get_promotion", Json::array({pair}))["apply_to_all"], 0);
}

TEST_F(PromotionTest, ABundleNeedsExactlyTwoDistinctProducts) {
    // One product, the same product twice, and three products: none of them makes two distinct
    // ones.
    for (Json ids : {Json::array({a}), Json::array({a, a}), Json::array({a, b, product("C", 1)})}) {
        try {
            promotion("bad", "bundle_2", 5, ids);
            ADD_FAILURE() << "accepted " << ids.dump();
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), "عرض المنتجين المجمع يحتاج اختيار منتجين فقط");
        }
    }
    // The table is counted directly, so a promotion written before its pair was checked would show
    // here.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_promotions"), 0);
}

TEST_F(PromotionTest, UpdateWritesAllowedFieldsAndReplacesTheProductList) {
    int64_t id = promotion("P", "percentage", 5, Json::array({a}), false);
    // The product list is replaced, not extended: A goes and only B remains.
    call("update_promotion", Json::array(), {{"promotion_id", id}, {"discount_value", 7.5}, {"product_ids", Json::array({b})}});
    EXPECT_DOUBLE_EQ(call("get_promotion", Json::array({id}))["discount_value"].get<double>(), 7.5);
    Json products = call("get_promotion_products", Json::array({id}));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0]["id"], b);

    // A field that may not be updated raises ArgumentError, a different type from the UserError
    // for refused values.
    EXPECT_THROW(call("update_promotion", Json::array(), {{"promotion_id", id}, {"created_at", "x"}}), ArgumentError);
    // Turning it into a bundle forces apply_to_all off and checks the pair, in one transaction.
    EXPECT_THROW(call("update_promotion", Json::array(),
                      {{"promotion_id", id}, {"discount_type", "bundle_2"}, {"product_ids", Json::array({a})}}),
                 UserError);
    // The type was part of the refused update, so finding the old one shows that the whole change
    // was rolled back.
    EXPECT_EQ(call("get_promotion", Json::array({id}))["discount_type"], "percentage");
    call("update_promotion", Json::array(),
         {{"promotion_id", id}, {"discount_type", "bundle_2"}, {"apply_to_all", 1}, {"product_ids", Json::array({a, b})}});
    // The update asked for apply_to_all 1, and the bundle type turned it to 0.
    EXPECT_EQ(call("get_promotion", Json::array({id}))["apply_to_all"], 0);
    EXPECT_EQ(call("get_promotion_products", Json::array({id})).size(), 2u);

    call("delete_promotion", Json::array({id}));
    EXPECT_TRUE(call("get_promotion", Json::array({id})).is_null());
    // Deleting a promotion also removes its product links, so no orphan rows stay behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM promotion_products"), 0);
}

}  // namespace
