// A web store order made into a local delivery order: the customer by phone, lines by the store's id or SKU,
// stock and the books through the sale, and the same order never imported twice.
#include <nlohmann/json.hpp>

#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

class WebOrderTest : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        oil = add_product("زيت زيتون", "OIL-1", {{"stock_qty", 20}, {"sell_price", 40}});
        honey = add_product("عسل", "HONEY", {{"stock_qty", 5}, {"sell_price", 55}});
        call("update_product", Json::array(), {{"product_id", oil}, {"web_id", 311}});
    }
    Json order(int64_t id, const char* phone) {
        return {{"id", id},
                {"status", "processing"},
                {"payment_method", "cod"},
                {"date_paid", nullptr},
                {"shipping_total", "15.00"},
                {"total_tax", "0.00"},
                {"billing", {{"first_name", "Lina"}, {"last_name", "Haddad"}, {"phone", phone}, {"address_1", "Main St 4"}, {"city", "Ramallah"}}},
                {"shipping", {{"address_1", "Main St 4"}, {"city", "Ramallah"}}},
                {"line_items", Json::array({{{"product_id", 311}, {"sku", "other"}, {"name", "Olive oil"}, {"quantity", 2}, {"price", 40}, {"total", "80.00"}},
                                            {{"product_id", 999}, {"sku", "HONEY"}, {"name", "Honey"}, {"quantity", 1}, {"price", 55}, {"total", "55.00"}}})}};
    }
    Json import(const Json& web_order) {
        return call("import_web_order", Json::array(), {{"order", web_order}, {"branch_id", 1}, {"user_id", 1}});
    }
    int64_t oil = 0, honey = 0;
};

TEST_F(WebOrderTest, AnOrderBecomesOneDeliveryOrderHoweverOftenItIsImported) {
    auto baseline = stock_baseline(*db);
    Json first = import(order(7001, "0599111222"));
    ASSERT_TRUE(first["created"].get<bool>());
    Json again = import(order(7001, "0599111222"));
    EXPECT_FALSE(again["created"].get<bool>());
    EXPECT_EQ(again["invoice_id"], first["invoice_id"]);

    Json invoice = query("SELECT * FROM invoices WHERE id = ?", {first["invoice_id"]})[0];
    EXPECT_EQ(invoice["order_type"], "delivery");
    EXPECT_EQ(invoice["shipping_status"], "pending");
    EXPECT_EQ(invoice["shipping_phone"], "0599111222");
    EXPECT_EQ(invoice["web_order_id"], 7001);
    EXPECT_DOUBLE_EQ(invoice["total"].get<double>(), 150);  // 80 + 55 + 15 delivery
    EXPECT_DOUBLE_EQ(invoice["paid_amount"].get<double>(), 0);  // cash on delivery
    EXPECT_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", {oil}), 18);
    EXPECT_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", {honey}), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM customers WHERE phone = '0599111222'"), 1);
    expect_sales_invariants(*db, baseline);

    // A second order of the same customer finds her by phone.
    Json second = import(order(7002, "0599111222"));
    EXPECT_TRUE(second["created"].get<bool>());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM customers WHERE phone = '0599111222'"), 1);
    EXPECT_EQ(query("SELECT customer_id FROM invoices WHERE id = ?", {second["invoice_id"]})[0]["customer_id"],
              invoice["customer_id"]);
}

TEST_F(WebOrderTest, AnOrderWithAProductUnknownHereChangesNothing) {
    Json web_order = order(7003, "0599000000");
    web_order["line_items"].push_back({{"product_id", 12345}, {"sku", "NOPE"}, {"name", "Candle"}, {"quantity", 1}, {"price", 9}, {"total", "9"}});
    EXPECT_EQ(refusal_code([&] { import(web_order); }), "web_order_unknown_product");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM invoices"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM customers WHERE phone = '0599000000'"), 0);
    EXPECT_EQ(refusal_code([&] { import(Json{{"status", "processing"}}); }), "invalid_web_order");
}

}  // namespace
}  // namespace orvessa::testing
