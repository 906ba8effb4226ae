// A fresh store whose web store settings point at a fake WooCommerce / Shopify store on loopback.
#pragma once
#include <nlohmann/json.hpp>

#include "net/webstore/ecommerce_engine.hpp"
#include "tests/support/fake_web_store.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {

// Gives each test a fresh store, a fake web store and an engine whose settings lead from one to
// the other. The helpers act through the store's own operations: add_local and link prepare a
// product tied to the web store, sell lowers its stock, and stock_of and branch_stock_of read the
// two places where stock is kept.
class WebStoreTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The trailing slash is deliberate: requests must still arrive at /wp-json/... without a
        // doubled slash.
        db->set_setting("ecommerce_url", web.url() + "/");
        db->set_setting("ecommerce_consumer_key", FakeWebStore::kKey);
        db->set_setting("ecommerce_consumer_secret", FakeWebStore::kSecret);
        engine = std::make_unique<net::EcommerceEngine>(*db);
    }
    void TearDown() override {
        // The engine was built on *db, so it goes before the base class takes the store down.
        engine.reset();
        StoreTest::TearDown();
    }

    int64_t add_local(const std::string& name, const std::string& barcode, double stock, Json more = Json::object()) {
        Json fields = {{"name", name}, {"barcode", barcode}, {"category_id", 1}, {"unit", "قطعة"},
                       {"cost_price", 4}, {"sell_price", 10}, {"stock_qty", stock}};
        // Fields in `more` replace the defaults of the same name, so a test can override one or
        // add others.
        fields.update(more);
        return call("add_product", Json::array(), fields).get<int64_t>();
    }
    void link(int64_t product_id, int64_t web_id) {
        call("update_product", Json::array(), {{"product_id", product_id}, {"web_id", web_id}});
    }
    // A cash sale of `quantity` of one product at branch 1, as the store's own till makes it.
    void sell(int64_t product_id, double quantity, double price = 10) {
        double total = quantity * price;
        call("create_invoice", Json::array(),
             {{"branch_id", 1}, {"user_id", nullptr}, {"customer_id", nullptr},
              {"items", Json::array({{{"product_id", product_id}, {"quantity", quantity}, {"unit_price", price},
                                      {"discount", 0}, {"total", total}}})},
              {"subtotal", total}, {"discount_type", "amount"}, {"discount_value", 0}, {"tax_rate", 0},
              {"tax_amount", 0}, {"total", total}, {"paid_amount", total}, {"payment_method", "cash"}});
    }
    double stock_of(int64_t product_id) { return scalar("SELECT stock_qty FROM products WHERE id = ?", {product_id}).get<double>(); }
    double branch_stock_of(int64_t product_id) {
        // Sums over all branches; a product without a branch row gives 0, where a bare SUM would
        // give null.
        return scalar("SELECT COALESCE(SUM(quantity), 0) FROM branch_stock WHERE product_id = ?", {product_id}).get<double>();
    }

    FakeWebStore web;
    std::unique_ptr<net::EcommerceEngine> engine;
    Actor owner = Actor::local_owner();
};

}  // namespace orvessa::testing
