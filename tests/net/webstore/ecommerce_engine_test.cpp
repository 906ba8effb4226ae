// The web store engine against a fake WooCommerce store on loopback: the connection test, the import of every
// page into the catalog (stock through the ledger), the batch stock export with the store's refusals, the
// per-sale push queue, and the refused addresses.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "tests/net/webstore/web_store_fixture.hpp"

namespace orvessa::testing {
namespace {

using namespace std::chrono_literals;

// Drives the engine against the fixture's fake store and checks both sides: the answer it returns
// and the requests the store recorded, along with the local product and stock rows. Import brings
// the store's figures into local stock, while export and the push queue send local stock out to
// products tied by web_id. Pushes go out after the call that queued them, so wait_for_pushes has
// to return before the requests are inspected.
TEST_F(WebStoreTest, ConnectionTestNeedsCompleteSettingsAndAnHttpsOrLoopbackAddress) {
    struct Case {
        const char* what;
        std::string url, key, secret;
        bool success;
        std::string message;
        size_t requests;
    };
    // The request count separates the two kinds of failure: 0 when the settings or the address are
    // turned down before anything is sent, 1 when the store itself answered, as with the 401.
    const Case cases[] = {
        {"no secret: nothing is sent", web.url(), FakeWebStore::kKey, "", false, "الإعدادات غير مكتملة", 0},
        {"the right keys", web.url(), FakeWebStore::kKey, FakeWebStore::kSecret, true, "تم الاتصال بنجاح", 1},
        {"a wrong secret", web.url(), FakeWebStore::kKey, "cs_wrong", false, "خطأ في الاتصال: 401", 1},
        {"plain http to another machine", "http://shop.example.com", FakeWebStore::kKey, FakeWebStore::kSecret, false,
         "رابط المتجر يجب أن يبدأ بـ https:// حتى لا تُرسل مفاتيح المتجر دون تشفير", 0},
        {"keys written into the address", "https://ck:cs@shop.example.com", FakeWebStore::kKey, FakeWebStore::kSecret,
         false, "رابط المتجر غير صالح", 0},
    };
    for (const Case& c : cases) {
        // The count must belong to this case alone. The engine was built in SetUp, before these
        // settings were written, so the cases also rely on it picking up changed settings without
        // being rebuilt.
        web.clear_requests();
        db->set_setting("ecommerce_url", c.url);
        db->set_setting("ecommerce_consumer_key", c.key);
        db->set_setting("ecommerce_consumer_secret", c.secret);
        net::WebAnswer answer = engine->test_connection();
        EXPECT_EQ(answer.success, c.success) << c.what;
        EXPECT_EQ(answer.message, c.message) << c.what;
        EXPECT_EQ(web.requests().size(), c.requests) << c.what;
        // The secret is never part of what the engine says.
        EXPECT_EQ(answer.message.find("cs_"), std::string::npos) << c.what;
        for (const HttpExchange& request : web.requests()) EXPECT_EQ(request.path, "/wp-json/wc/v3/system_status");
    }
}

TEST_F(WebStoreTest, ImportReadsEveryPageLinksBySkuAndSetsStockThroughTheLedger) {
    // Shares its barcode with the SKU of a store product added below, so the import has to update
    // this row and not add a second one. Its stock of 3 is the starting point for the adjustment
    // checked later.
    int64_t local_tea = add_local("شاي محلي", "TEA-1", 3);
    // 247 here plus the tea and the gift wrap make 249 published products, which at 100 a page is
    // 100, 100 and 49: three requests.
    for (int i = 0; i < 247; ++i)
        web.add_woo_product({{"name", "منتج " + std::to_string(i)}, {"sku", "SKU-" + std::to_string(i)},
                             {"price", "5.50"}, {"manage_stock", true}, {"stock_quantity", i % 7}});
    int64_t tea = web.add_woo_product({{"name", "Tea"}, {"sku", "TEA-1"}, {"price", "12.25"}, {"manage_stock", true},
                                       {"stock_quantity", 12}});
    // With manage_stock false the quantity of 40 must be ignored and the stock stay 0; the empty
    // price must come in as 0 and not fail the import.
    int64_t unmanaged = web.add_woo_product({{"name", "Gift wrap"}, {"sku", "WRAP"}, {"price", ""},
                                             {"manage_stock", false}, {"stock_quantity", 40}});
    web.add_woo_product({{"name", "Draft"}, {"sku", "DRAFT"}, {"price", "1"}, {"status", "draft"}});

    int last_done = 0, last_total = 0;
    // Keeps only the latest progress report, so the checks below see the final one, where done has
    // reached the total.
    net::WebAnswer answer = engine->import_products(owner, 1, [&](int done, int total) {
        last_done = done;
        last_total = total;
    });
    ASSERT_TRUE(answer.success) << answer.message;
    EXPECT_EQ(answer.message, "تم استيراد/تحديث 249 منتج");
    EXPECT_EQ(last_done, 249);
    EXPECT_EQ(last_total, 249);
    auto pages = web.requests_to("GET", "/wp-json/wc/v3/products");
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].query.at("page"), std::to_string(i + 1));
        EXPECT_EQ(pages[i].query.at("per_page"), "100");
        EXPECT_EQ(pages[i].query.at("status"), "publish");
    }

    // 249 published products, the local tea among them: one product more than the store's new ones.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE web_id IS NOT NULL").get<int>(), 249);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE barcode = 'TEA-1'").get<int>(), 1);
    Json linked = call("get_product_by_web_id", Json::array({tea}));
    ASSERT_TRUE(linked.is_object());
    // The web id leads to the row that existed before the import, which shows that it was linked
    // by SKU.
    EXPECT_EQ(linked["id"], local_tea);
    EXPECT_DOUBLE_EQ(linked["sell_price"].get<double>(), 12.25);
    Json wrap = call("get_product_by_web_id", Json::array({unmanaged}));
    EXPECT_DOUBLE_EQ(wrap["stock_qty"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(wrap["sell_price"].get<double>(), 0);
    EXPECT_TRUE(call("get_product_by_barcode", Json::array({"DRAFT"})).is_null());

    // The store's 12 reached the branch as a stock adjustment of +9, and the next sale starts from it.
    EXPECT_DOUBLE_EQ(stock_of(local_tea), 12);
    EXPECT_DOUBLE_EQ(branch_stock_of(local_tea), 12);
    // Local stock was 3 and the store says 12, so the ledger line holds the difference, 12 - 3 =
    // 9, and not the new figure.
    EXPECT_EQ(scalar("SELECT difference FROM inventory_adjustment_items WHERE product_id = ?", {local_tea}).get<double>(), 9);
    // 12 - 2 = 10 must show in both the product's total and the branch's quantity; an import that
    // set only one of them would leave the two apart here.
    sell(local_tea, 2);
    EXPECT_DOUBLE_EQ(stock_of(local_tea), 10);
    EXPECT_DOUBLE_EQ(branch_stock_of(local_tea), 10);

    // Importing again adds only the new product and brings the sold-down stock back to the store's figure.
    web.clear_requests();
    web.add_woo_product({{"name", "Late"}, {"sku", "LATE"}, {"price", "2"}, {"manage_stock", true}, {"stock_quantity", 1}});
    ASSERT_TRUE(engine->import_products(owner, 1).success);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE web_id IS NOT NULL").get<int>(), 250);
    EXPECT_DOUBLE_EQ(stock_of(local_tea), 12);
    EXPECT_DOUBLE_EQ(branch_stock_of(local_tea), 12);
    // 250 published products are 100, 100 and 50, so still three requests; the earlier ones were
    // cleared before this run.
    EXPECT_EQ(web.requests_to("GET", "/wp-json/wc/v3/products").size(), 3u);
}

TEST_F(WebStoreTest, ImportAnswersTheStoresRefusalAndChangesNothing) {
    web.add_woo_product({{"name", "Tea"}, {"sku", "T"}, {"price", "1"}, {"manage_stock", true}, {"stock_quantity", 1}});
    // The store holds a valid product, so only the forced status can keep it from being imported.
    web.force_status(500);
    net::WebAnswer answer = engine->import_products(owner, 1);
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.message, "API Error: 500");
    db->set_setting("ecommerce_url", "");
    EXPECT_EQ(engine->import_products(owner, 1).message, "رابط المتجر غير مضبوط");
    // Counted after both failures, so neither the refused request nor the empty address may leave
    // a linked product behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE web_id IS NOT NULL").get<int>(), 0);
}

TEST_F(WebStoreTest, ExportSendsBatchesOfFiftyWholeStockAndReportsRefusedProducts) {
    std::vector<int64_t> web_ids;
    for (int i = 0; i < 120; ++i) {
        // Starts at 0 in the store, so the figures read back later can only come from the export.
        int64_t web_id = web.add_woo_product({{"name", "P" + std::to_string(i)}, {"manage_stock", true}, {"stock_quantity", 0}});
        // Stock equals the index, which lets a figure be traced to its product: number 119 must
        // arrive as 119. Number 0 gets 7.6 to cover the cut to a whole number.
        int64_t local = add_local("P" + std::to_string(i), "B" + std::to_string(i), i == 0 ? 7.6 : i);
        link(local, web_id);
        web_ids.push_back(web_id);
    }
    net::WebAnswer answer = engine->export_all_stock(owner);
    ASSERT_TRUE(answer.success) << answer.message;
    EXPECT_EQ(answer.message, "تم تحديث مخزون 120 منتج في الموقع");
    auto batches = web.requests_to("POST", "/wp-json/wc/v3/products/batch");
    ASSERT_EQ(batches.size(), 3u);
    std::vector<size_t> sizes;
    for (const HttpExchange& batch : batches) sizes.push_back(Json::parse(batch.body)["update"].size());
    EXPECT_EQ(sizes, (std::vector<size_t>{50, 50, 20}));
    EXPECT_EQ(web.woo_product(web_ids[0])["stock_quantity"], 7);  // 7.6 is sent as 7
    EXPECT_EQ(web.woo_product(web_ids[119])["stock_quantity"], 119);

    // Products the store refuses are named, not counted.
    web.refuse_in_batches({web_ids[3], web_ids[77]});
    answer = engine->export_all_stock(owner);
    EXPECT_TRUE(answer.success);
    // 120 linked less 2 refused is 118. A partly refused export still counts as a success, so a
    // caller has to look at the refused ids to notice it.
    EXPECT_EQ(answer.details["exported"], 118);
    EXPECT_EQ(answer.details["refused"], Json::array({web_ids[3], web_ids[77]}));
    EXPECT_NE(answer.message.find("118"), std::string::npos);
    EXPECT_NE(answer.message_en.find("the store refused 2 (ids: " + std::to_string(web_ids[3]) + ", " +
                                     std::to_string(web_ids[77]) + ")"),
              std::string::npos);
}

TEST_F(WebStoreTest, ExportWithoutLinkedProductsOrOverPlainHttpSendsNothing) {
    EXPECT_EQ(engine->export_all_stock(owner).message, "لا توجد منتجات مربوطة لتصدير مخزونها");
    // Without a linked product the export would stop at the message above and never get to the
    // address. Web id 5 need not exist in the store, since nothing may be sent.
    link(add_local("Tea", "T", 5), 5);
    // A private network address is still not loopback, so plain http is refused for it too.
    db->set_setting("ecommerce_url", "http://192.168.1.20");
    net::WebAnswer answer = engine->export_all_stock(owner);
    EXPECT_FALSE(answer.success);
    EXPECT_TRUE(web.requests().empty());
}

TEST_F(WebStoreTest, ABurstOfSalesSendsOnePushWithTheFinalStock) {
    int64_t web_id = web.add_woo_product({{"name", "Tea"}, {"manage_stock", true}, {"stock_quantity", 50}});
    int64_t tea = add_local("Tea", "T", 50);
    int64_t unlinked = add_local("Bread", "B", 50);
    link(tea, web_id);
    // The queue waits this long after the first sale of a burst: room for twenty sales on a slow test build.
    net::EcommerceEngine burst(*db, net::EcommerceEngine::Options{3s});
    // Each round queues both products again, yet the ten rounds must end in a single request.
    for (int i = 0; i < 10; ++i) {
        sell(tea, 1);
        sell(unlinked, 1);
        burst.push_after_sale(owner, {tea, unlinked});
    }
    // The limit has to be longer than the 3 s delay, or the wait would give up before the push is
    // due.
    ASSERT_TRUE(burst.wait_for_pushes(10s));
    auto pushes = web.requests_to("PUT", "/wp-json/wc/v3/products/" + std::to_string(web_id));
    ASSERT_EQ(pushes.size(), 1u);
    // 50 - 10 = 40: the push carries the stock after the last sale. A figure taken at the first
    // sale would be 49.
    EXPECT_EQ(Json::parse(pushes[0].body), (Json{{"stock_quantity", 40}}));
    EXPECT_EQ(web.requests().size(), 1u);  // nothing for the product that is not on the web store

    // A push of a given figure (the screen's "sync this item") is cut to a whole number.
    burst.sync_stock_to_web(owner, tea, 7.6);
    ASSERT_TRUE(burst.wait_for_pushes(10s));
    EXPECT_EQ(web.woo_product(web_id)["stock_quantity"], 7);
}

TEST_F(WebStoreTest, WithTheAutomaticPushOffASaleSendsNothing) {
    int64_t web_id = web.add_woo_product({{"name", "Tea"}, {"manage_stock", true}, {"stock_quantity", 50}});
    int64_t tea = add_local("Tea", "T", 50);
    link(tea, web_id);
    // The product is linked and has just been sold, so this setting is the only thing that holds
    // the push back.
    db->set_setting("ecommerce_sync_stock", "0");
    sell(tea, 1);
    engine->push_after_sale(owner, {tea});
    // Waiting first matters: a push still in the queue would otherwise slip past the check for no
    // requests. An empty queue answers true.
    ASSERT_TRUE(engine->wait_for_pushes(10s));
    EXPECT_TRUE(web.requests().empty());
}

TEST_F(WebStoreTest, ListsFollowTheStoreAndAnswerEmptyOnFailure) {
    // Odd numbers are green tea and even ones coffee, 65 of each, and 130 products do not fit on
    // one page of 100.
    for (int i = 0; i < 130; ++i)
        web.add_woo_product({{"name", i % 2 ? "Green tea " + std::to_string(i) : "Coffee " + std::to_string(i)}, {"price", "3"}});
    // Only the processing order may come back; the completed one is there to be left out.
    web.set_woo_orders(Json::array({{{"id", 901}, {"status", "processing"}, {"total", "45.00"}, {"currency", "ILS"},
                                     {"date_created", "2026-03-14T10:20:30"}},
                                    {{"id", 902}, {"status", "completed"}, {"total", "9.00"}, {"currency", "ILS"}}}));
    Json orders = engine->fetch_web_orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]["id"], 901);
    auto order_request = web.requests_to("GET", "/wp-json/wc/v3/orders").at(0);
    EXPECT_EQ(order_request.query.at("per_page"), "20");

    // The search text is trimmed before it is sent, and the 500 asked for is lowered to 100 a
    // page; the 65 matches still fit on that one page.
    Json first_page = engine->fetch_web_products("  green tea ", 500);
    EXPECT_EQ(first_page.size(), 65u);
    auto list_request = web.requests_to("GET", "/wp-json/wc/v3/products").back();
    EXPECT_EQ(list_request.query.at("search"), "green tea");
    EXPECT_EQ(list_request.query.at("per_page"), "100");
    EXPECT_EQ(list_request.query.at("orderby"), "date");
    EXPECT_EQ(engine->fetch_all_web_products("").products.size(), 130u);

    web.force_status(401);
    EXPECT_TRUE(engine->fetch_web_orders().empty());
    EXPECT_TRUE(engine->fetch_web_products().empty());
    // The two calls above answer a failure with an empty list, which looks the same as a store
    // with nothing in it. Here the complete flag tells them apart.
    EXPECT_FALSE(engine->fetch_all_web_products("").complete);
}

}  // namespace
}  // namespace orvessa::testing
