// orvessa-cli ecommerce: the web store engine on the store's settings, against the fake store on loopback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/fake_web_store.hpp"
#include "tests/support/temp_dir.hpp"

using namespace orvessa::testing;
using Json = nlohmann::ordered_json;

namespace {

class EcommerceCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run("init").status, 0); }

    CommandResult run(const std::string& arguments) {
        return run_command("'" + (build_dir() / "cli" / "orvessa-cli").string() + "' --db '" +
                               (temp.path() / "x.db").string() + "' " + arguments,
                           temp.path());
    }
    void set(const std::string& key, const std::string& value) {
        ASSERT_EQ(run("call set_setting '" + Json::array({key, value}).dump() + "'").status, 0) << key;
    }

    TempDir temp;
    FakeWebStore web;
};

TEST_F(EcommerceCli, TestsImportsAndListsAsJson) {
    web.add_woo_product({{"name", "Green tea"}, {"sku", "GT"}, {"price", "7.5"}, {"manage_stock", true}, {"stock_quantity", 4}});
    web.add_woo_product({{"name", "Coffee"}, {"sku", "CF"}, {"price", "9"}, {"manage_stock", true}, {"stock_quantity", 2}});

    CommandResult incomplete = run("ecommerce test");
    EXPECT_EQ(incomplete.status, 1);
    EXPECT_EQ(Json::parse(incomplete.out)["message"], "الإعدادات غير مكتملة");

    set("ecommerce_url", web.url());
    set("ecommerce_consumer_key", FakeWebStore::kKey);
    set("ecommerce_consumer_secret", FakeWebStore::kSecret);
    CommandResult test = run("ecommerce test");
    ASSERT_EQ(test.status, 0) << test.err;
    EXPECT_EQ(Json::parse(test.out)["message_en"], "Connected successfully");
    EXPECT_EQ(test.out.find(FakeWebStore::kSecret), std::string::npos);

    CommandResult imported = run("ecommerce import");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(Json::parse(imported.out)["details"]["handled"], 2);
    Json tea = Json::parse(run("call get_product_by_barcode '[\"GT\"]'").out);
    EXPECT_EQ(tea["stock_qty"], 4);

    CommandResult listed = run("ecommerce products --search tea");
    ASSERT_EQ(listed.status, 0) << listed.err;
    Json products = Json::parse(listed.out);
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0]["sku"], "GT");

    CommandResult exported = run("ecommerce export-stock");
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(Json::parse(exported.out)["message_en"], "Stock of 2 products updated on the website");
    EXPECT_EQ(run("ecommerce nonsense").status, 2);
}

}  // namespace
