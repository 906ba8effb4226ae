// The demo shop: every kind of product the till sells, customers of each price type with their debts and
// points, the two users, books that balance, and a second seeding refused.
#include <nlohmann/json.hpp>

#include "store/catalog/weight_barcode.hpp"
#include "store/core/errors.hpp"
#include "store/system/demo_store.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

class DemoStoreTest : public SalesTest {};

TEST_F(DemoStoreTest, HoldsASellableShopWhoseBooksBalance) {
    DemoStoreSummary demo = seed_demo_store(*db);
    EXPECT_GE(demo.products, 200);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE is_active = 1"), demo.products);
    EXPECT_EQ(demo.branches, 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE barcode IS NULL OR barcode = ''"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT barcode) FROM products"), demo.products);

    // Each kind of line the till makes, reached the way a scanner reaches it.
    Json piece = call("get_product_by_barcode", Json::array({demo.cashier_barcode}));
    ASSERT_TRUE(piece.is_object());
    Json carton = call("get_product_by_barcode", Json::array({demo.carton_barcode}));
    ASSERT_TRUE(carton.is_object());
    EXPECT_EQ(carton["id"], piece["id"]);
    auto scale = decode_weight_barcode(generate_weight_barcode(demo.weighed_plu, 0.75));
    ASSERT_TRUE(scale);
    Json weighed = call("get_product_by_plu", Json::array({scale->plu}));
    ASSERT_TRUE(weighed.is_object());
    EXPECT_EQ(weighed["is_weighted"], 1);
    EXPECT_GE(scalar("SELECT COUNT(*) FROM product_variants"), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE is_service = 1"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE has_open_price = 1"), 1);
    EXPECT_EQ(call("get_all_promotions", Json::array({true})).size(), 2u);
    Json currencies = call("get_all_currencies");
    ASSERT_EQ(currencies.size(), 2u);

    // Customers of every price type; the debts come from real credit sales, so ledgers and books agree.
    Json types = query("SELECT DISTINCT customer_type FROM customers ORDER BY customer_type");
    EXPECT_EQ(types.size(), 3u);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM customers WHERE balance > 0").get<int64_t>(), 0);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM customers WHERE loyalty_points > 0").get<int64_t>(), 0);
    expect_sales_invariants(*db, {});

    for (const char* user : {"admin", "cashier"}) {
        Json login = call("verify_login", Json::array({user, kDemoPassword}));
        EXPECT_TRUE(login.is_object() && login.contains("id")) << user;
    }
    EXPECT_EQ(db->get_setting("setup_completed", "").value_or(""), "1");

    try {
        seed_demo_store(*db);
        ADD_FAILURE() << "a store with products was seeded again";
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "store_not_empty");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products"), demo.products);
}

}  // namespace
}  // namespace orvessa::testing
