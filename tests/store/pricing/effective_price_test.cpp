// Effective prices: agreements, price-category tiers and the base price; the price level by customer type.
#include <gtest/gtest.h>

#include "store/pricing/pricing_rules.hpp"
#include "tests/store/parties/party_fixture.hpp"

using namespace orvessa;
using orvessa::testing::PartyTest;

namespace {

// Sets up one product at 20.00 and one customer, adds agreements or category tiers by SQL, and
// checks the price and the source reported with it. The sources rank in a fixed order: an
// agreement that applies comes first, then a category tier, then the base price. Dates and minimum
// quantity decide whether an agreement or tier applies. The tests at the end cover the price level
// by customer type and the conversion to another currency, which take their values directly.
class EffectivePriceTest : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        item = product("Rice 5kg", 20.0);
        buyer = customer("Contract buyer");
    }
    // The counter gives each agreement its own code, AG-1, AG-2 and so on. The returned row id is
    // what agreement_item needs.
    int64_t agreement(const std::string& start, const std::string& end, int is_active = 1) {
        conn().execute(
            "INSERT INTO price_agreements (agreement_code, name_ar, name_en, customer_id, start_date, end_date, "
            "is_active) VALUES (?, 'اتفاق', 'Agreement', ?, ?, ?, ?)",
            Json::array({"AG-" + std::to_string(++agreements), buyer, start, end, is_active}));
        return conn().last_insert_rowid();
    }
    // A special price, when given, is the price itself; when it is null, the type and value are
    // taken off the base price.
    void agreement_item(int64_t agreement_id, const std::string& type, double value, Json special, double min_qty) {
        conn().execute(
            "INSERT INTO price_agreement_items (agreement_id, product_id, discount_type, discount_value, special_price, "
            "min_qty) VALUES (?, ?, ?, ?, ?, ?)",
            Json::array({agreement_id, item, type, value, special, min_qty}));
    }
    // The category and the buyer's place in it are created on the first call only. Later calls add
    // tiers to that category, and their from and to are ignored.
    void tier(double price, double min_qty, Json from = nullptr, Json to = nullptr) {
        if (!category) {
            conn().execute("INSERT INTO price_categories (code, name_ar, name_en) VALUES ('WH', 'جملة', 'Wholesale')",
                           Json::array());
            // The row id must be read before the next insert replaces it.
            category = conn().last_insert_rowid();
            conn().execute("INSERT INTO customer_price_categories (customer_id, price_category_id, effective_from, "
                           "effective_to) VALUES (?, ?, ?, ?)",
                           Json::array({buyer, category, from, to}));
        }
        conn().execute(
            "INSERT INTO product_price_tiers (product_id, price_category_id, price, min_qty) VALUES (?, ?, ?, ?)",
            Json::array({item, category, price, min_qty}));
    }
    // Returns the pair of price and source. A null date means today by the test clock.
    Json price(Json quantity = 1, Json date = nullptr) {
        return call("get_effective_product_price", Json::array({item, buyer, quantity, date}));
    }

    // Zero means not created yet; tier() relies on this to know whether the category exists.
    int64_t item = 0, buyer = 0, category = 0;
    int agreements = 0;
};

// One agreement item on the 20.00 product and the price it must give for a quantity of one.
struct AgreementCase {
    const char* type;
    double value;
    Json special;
    double expected;
};

class AgreementPriceTest : public EffectivePriceTest, public ::testing::WithParamInterface<AgreementCase> {};

TEST_P(AgreementPriceTest, TheAgreementItemSetsThePrice) {
    agreement_item(agreement("2026-01-01", "2026-12-31"), GetParam().type, GetParam().value, GetParam().special, 1);
    EXPECT_EQ(price(), Json::array({GetParam().expected, "agreement"}));
}

// The special price 7.333 is rounded to 7.33. 15 % off 20 leaves 17, whatever the case of the
// type's letters, and 2.5 off leaves 17.5. Taking off 25, or 150 %, would go below zero, so the
// price stops at 0.
INSTANTIATE_TEST_SUITE_P(Kinds, AgreementPriceTest,
                         ::testing::Values(AgreementCase{"fixed", 0, 7.333, 7.33},
                                           AgreementCase{"percentage", 15, nullptr, 17.0},
                                           AgreementCase{"PERCENTAGE", 15, nullptr, 17.0},
                                           AgreementCase{"fixed", 25, nullptr, 0.0},
                                           AgreementCase{"fixed", 2.5, nullptr, 17.5},
                                           AgreementCase{"percentage", 150, nullptr, 0.0}));

TEST_F(EffectivePriceTest, MinimumQuantityPicksTheLargestItemThatFits) {
    int64_t id = agreement("2026-01-01", "2026-12-31");
    agreement_item(id, "fixed", 0, 12.0, 10);
    // The only item asks for 10, so a quantity of 9 falls through to the base price.
    EXPECT_EQ(price(9), Json::array({20.0, "base"}));
    agreement_item(id, "fixed", 0, 18.0, 1);
    EXPECT_EQ(price(9), Json::array({18.0, "agreement"}));
    // Both items fit a quantity of 10; the one with the larger minimum wins.
    EXPECT_EQ(price(10), Json::array({12.0, "agreement"}));
    EXPECT_EQ(price(0.4), Json::array({18.0, "agreement"}));  // a weighed fraction counts as one
}

TEST_F(EffectivePriceTest, AgreementDatesIncludeBothEndsAndInactiveAgreementsAreIgnored) {
    agreement_item(agreement("2026-03-15", "2026-03-20"), "fixed", 0, 11.0, 1);
    // This agreement covers the whole year at 1.00, so if the inactive flag were ignored the
    // checks outside the March dates would fail.
    agreement_item(agreement("2026-01-01", "2026-12-31", 0), "fixed", 0, 1.0, 1);
    EXPECT_EQ(price(1, "2026-03-15"), Json::array({11.0, "agreement"}));
    // Only the day counts: a time in the evening of the last day is still inside the agreement.
    EXPECT_EQ(price(1, "2026-03-20 18:00:00"), Json::array({11.0, "agreement"}));
    EXPECT_EQ(price(1, "2026-03-21"), Json::array({20.0, "base"}));
    EXPECT_EQ(price(1, "2026-03-14"), Json::array({20.0, "base"}));
    EXPECT_EQ(price(), Json::array({11.0, "agreement"}));  // today, 2026-03-15 in the store's zone
}

TEST_F(EffectivePriceTest, CategoryTiersApplyByQuantityInsideTheirWindow) {
    // The window belongs to the customer's category, and its null end leaves it open. On 28
    // February neither tier applies, even for a quantity of 12.
    tier(19.0, 1, "2026-03-01", nullptr);
    tier(16.5, 12, "2026-03-01", nullptr);
    EXPECT_EQ(price(5), Json::array({19.0, "price_category"}));
    EXPECT_EQ(price(12), Json::array({16.5, "price_category"}));
    EXPECT_EQ(price(12, "2026-02-28"), Json::array({20.0, "base"}));
}

TEST_F(EffectivePriceTest, AnAgreementWinsOverACheaperCategoryPrice) {
    tier(5.0, 1);
    agreement_item(agreement("2026-01-01", "2026-12-31"), "percentage", 10, nullptr, 1);
    // 10 % off 20 gives 18, though the tier asks only 5: the order of the sources decides, not the
    // lower price.
    EXPECT_EQ(price(), Json::array({18.0, "agreement"}));
}

TEST_F(EffectivePriceTest, WithoutACustomerOrProductTheBasePriceStands) {
    agreement_item(agreement("2026-01-01", "2026-12-31"), "fixed", 0, 1.0, 1);
    // The agreement belongs to the buyer, so a call without a customer must not use it.
    EXPECT_EQ(call("get_effective_product_price", Json::array({item})), Json::array({20.0, "base"}));
    // An unknown product gives a price of 0 from the base source, not an error.
    EXPECT_EQ(call("get_effective_product_price", Json::array({987654, buyer})), Json::array({0.0, "base"}));
}

TEST_F(PartyTest, CustomerTypePriceFallsBackToRetailWhenTheLevelIsEmpty) {
    Json no_level = {{"sell_price", 10.0}, {"wholesale_price", 0.0}, {"distributor_price", 8.0}};
    Json with_level = {{"sell_price", 10.0}, {"wholesale_price", 9.0}, {"distributor_price", 0.0}};
    // A level price of 0 means that no price is set, so the sell price is used.
    EXPECT_DOUBLE_EQ(customer_type_price(no_level, "wholesale"), 10.0);
    EXPECT_DOUBLE_EQ(customer_type_price(with_level, "wholesale"), 9.0);
    EXPECT_DOUBLE_EQ(customer_type_price(no_level, "distributor"), 8.0);
    EXPECT_DOUBLE_EQ(customer_type_price(with_level, "distributor"), 10.0);
    EXPECT_DOUBLE_EQ(customer_type_price(with_level, "retail"), 10.0);
    // The base price is divided by the rate: 37.5 / 3.75 = 10. A rate of 0 leaves the price as it
    // is.
    EXPECT_DOUBLE_EQ(price_in_currency(37.5, 3.75), 10.0);
    EXPECT_DOUBLE_EQ(price_in_currency(37.5, 0), 37.5);
}

}  // namespace
