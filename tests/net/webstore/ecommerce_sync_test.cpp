// The products screen's importer against the fake stores: Shopify variants and its paging links, the access
// token, WooCommerce's regular price, and matching by SKU so that a second run adds nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "net/webstore/ecommerce_sync.hpp"
#include "tests/net/webstore/web_store_fixture.hpp"

namespace orvessa::testing {
namespace {

// Runs the products screen's importer against the fake store's Shopify and WooCommerce sides and
// reads the result back from the local catalog. Each test seeds store products, syncs them into
// branch 1 as the local owner, then checks names, prices, stock and the answer's count. Since
// importer() builds a new object for each run, a repeated sync can recognise earlier products only
// by what the database holds.
class ECommerceSyncTest : public WebStoreTest {
protected:
    net::ECommerceSync importer() { return net::ECommerceSync(*db, Actor::local_owner(), 1); }
};

TEST_F(ECommerceSyncTest, ShopifyVariantsBecomeProductsOverEveryPage) {
    web.add_shopify_product({{"id", 1}, {"title", "Olive oil"},
                             {"variants", Json::array({{{"title", "Default Title"}, {"sku", "OIL"}, {"price", "30.00"},
                                                        {"inventory_quantity", 8}}})}});
    // Each variant becomes a product of its own, named "T-shirt - Large" after title and variant.
    // A lone "Default Title" is left out of the name, as the olive oil shows.
    web.add_shopify_product({{"id", 2}, {"title", "T-shirt"},
                             {"variants", Json::array({{{"title", "Small"}, {"sku", "TS-S"}, {"price", "20.00"}, {"inventory_quantity", 3}},
                                                       {{"title", "Large"}, {"sku", "TS-L"}, {"price", "22.00"}, {"inventory_quantity", 0}}})}});
    // 300 here, 1 olive oil and 2 shirt variants make 303 local products out of 302 in the store.
    for (int i = 0; i < 300; ++i)
        web.add_shopify_product({{"id", 10 + i}, {"title", "Item " + std::to_string(i)},
                                 {"variants", Json::array({{{"title", "Default Title"}, {"sku", "IT" + std::to_string(i)},
                                                            {"price", "1.00"}, {"inventory_quantity", 1}}})}});
    // No scheme typed: the loopback test store is named with its scheme, a real one gets https:// in front.
    EXPECT_EQ(net::shopify_store_url(" my-shop.myshopify.com/ "), "https://my-shop.myshopify.com");

    // Taken as a baseline, so that the later count does not depend on what a fresh store already
    // holds.
    int before = scalar("SELECT COUNT(*) FROM products").get<int>();
    net::WebAnswer answer = importer().sync_from_shopify(web.url(), FakeWebStore::kToken);
    ASSERT_TRUE(answer.success) << answer.message;
    EXPECT_EQ(answer.message, "✅ تم بنجاح! مزامنة 303 منتج");
    EXPECT_EQ(web.requests_to("GET", "/admin/api/2023-01/products.json").size(), 2u);
    Json oil = call("get_product_by_barcode", Json::array({"OIL"}));
    EXPECT_EQ(oil["name"], "Olive oil");
    EXPECT_DOUBLE_EQ(oil["sell_price"].get<double>(), 30);
    EXPECT_DOUBLE_EQ(oil["stock_qty"].get<double>(), 8);
    EXPECT_EQ(call("get_product_by_barcode", Json::array({"TS-L"}))["name"], "T-shirt - Large");

    // Run again: matched by SKU, nothing doubled.
    ASSERT_TRUE(importer().sync_from_shopify(web.url(), FakeWebStore::kToken).success);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products").get<int>(), before + 303);

    net::WebAnswer refused = importer().sync_from_shopify(web.url(), "shpat_wrong");
    EXPECT_FALSE(refused.success);
    // Only the start of the message is fixed; what follows the status is left open.
    EXPECT_EQ(refused.message.rfind("Error: 401 - ", 0), 0u) << refused.message;
}

TEST_F(ECommerceSyncTest, WooCommerceTakesTheRegularPriceAndUpdatesByBarcode) {
    int64_t local = add_local("Old name", "W1", 2);
    // The empty price makes the importer fall back to regular_price, 18.5, and the quantity 9.7 is
    // cut to 9. The SKU matches the local barcode, so name, price and stock of that row are
    // replaced.
    web.add_woo_product({{"name", "Honey"}, {"sku", "W1"}, {"price", ""}, {"regular_price", "18.5"}, {"stock_quantity", 9.7}});
    // An empty SKU has to be stored as a null barcode, not as an empty text, and a null quantity
    // counts as 0.
    web.add_woo_product({{"name", "Dates"}, {"sku", ""}, {"price", "12"}, {"stock_quantity", nullptr}});
    net::WebAnswer answer = importer().sync_from_woocommerce(web.url(), FakeWebStore::kKey, FakeWebStore::kSecret);
    ASSERT_TRUE(answer.success) << answer.message;
    EXPECT_EQ(answer.details["count"], 2);
    Json honey = call("get_product_by_id", Json::array({local}));
    EXPECT_EQ(honey["name"], "Honey");
    EXPECT_DOUBLE_EQ(honey["sell_price"].get<double>(), 18.5);
    EXPECT_DOUBLE_EQ(honey["stock_qty"].get<double>(), 9);
    // The branch quantity must follow the product's total from 2 to 9, or the two would disagree.
    EXPECT_DOUBLE_EQ(branch_stock_of(local), 9);
    Json dates = call("get_product_by_name", Json::array({"Dates"}));
    EXPECT_TRUE(dates["barcode"].is_null());
    EXPECT_DOUBLE_EQ(dates["stock_qty"].get<double>(), 0);

    EXPECT_EQ(importer().sync_from_woocommerce(web.url(), FakeWebStore::kKey, "cs_wrong").message.rfind("Error: 401 - {", 0), 0u);
    EXPECT_FALSE(importer().sync_from_woocommerce("http://shop.example.com", FakeWebStore::kKey, FakeWebStore::kSecret).success);
}

}  // namespace
}  // namespace orvessa::testing
