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

// Sold at the counter by the cashier: a carton, a promoted pair of juices and one of them back, and a card
// sale. Every figure below was worked out by hand from the demo's prices (water 250 ml: 1.00 a piece, cost
// 0.50, carton of 12 at 11.00; orange juice 500 ml: 6.00 with 10 % off, cost 4.00; tax 16 %).
TEST_F(DemoStoreTest, TheCounterLeavesStockDrawerAndBooksExactlyRight) {
    DemoStoreSummary demo = seed_demo_store(*db);
    Actor cashier = Actor::user(scalar("SELECT id FROM users WHERE username = 'cashier'").get<int64_t>(), "cashier");
    int64_t water = call("get_product_by_barcode", Json::array({demo.carton_barcode}))["id"].get<int64_t>();
    int64_t juice = scalar("SELECT id FROM products WHERE name = 'عصير برتقال 500 مل'").get<int64_t>();
    auto balance = [&](const char* code) {
        return scalar("SELECT TOTAL(l.debit - l.credit) FROM journal_entry_lines l JOIN accounts a ON a.id = l.account_id "
                      "WHERE a.code = ?", Json::array({code})).get<double>();
    };
    auto drawer = [&] { return scalar("SELECT TOTAL(amount) FROM drawer_transactions").get<double>(); };
    const char* codes[] = {"111", "119", "41", "212", "51", "114"};
    std::map<std::string, double> before;
    for (const char* code : codes) before[code] = balance(code);
    double water_before = total_stock(water), juice_before = total_stock(juice), drawer_before = drawer();
    auto sell = [&](const Json& items, double subtotal, double tax, double total, const char* method) {
        return call_as(cashier, "create_invoice", Json::array(),
                       {{"branch_id", 1}, {"user_id", nullptr}, {"customer_id", nullptr}, {"items", items},
                        {"subtotal", subtotal}, {"discount_type", "amount"}, {"discount_value", 0}, {"tax_rate", 16},
                        {"tax_amount", tax}, {"total", total}, {"paid_amount", total}, {"payment_method", method}})
            .get<int64_t>();
    };

    // A carton of 12 waters: 11.00 + 1.76 tax = 12.76 cash; 12 pieces at 0.50 cost 6.00.
    sell(Json::array({{{"product_id", water}, {"quantity", 1}, {"unit_price", 11}, {"total", 11},
                       {"unit_name", "كرتونة"}, {"quantity_per_unit", 12}}}),
         11, 1.76, 12.76, "cash");
    // Two juices at 6.00 less 0.60 each: 10.80 + 1.728 tax, kept as 1.73 and 12.53 (the till sends 12.528).
    int64_t juices = sell(Json::array({{{"product_id", juice}, {"quantity", 2}, {"unit_price", 6}, {"discount", 1.2},
                                        {"total", 10.8}}}),
                          10.8, 1.728, 12.528, "cash");
    Json stored = query("SELECT tax_amount, total, paid_amount FROM invoices WHERE id = ?", Json::array({juices}))[0];
    EXPECT_DOUBLE_EQ(stored["tax_amount"].get<double>(), 1.73);
    EXPECT_DOUBLE_EQ(stored["total"].get<double>(), 12.53);
    EXPECT_DOUBLE_EQ(stored["paid_amount"].get<double>(), 12.53);
    // One juice back at what was paid: 5.40 before tax, 6.264 with it, refunded 6.26 from the drawer.
    Json line = call_as(cashier, "get_returnable_lines", Json::array({juices}))[0];
    EXPECT_DOUBLE_EQ(line["paid_unit_price"].get<double>(), 5.4);
    EXPECT_THROW(call_as(cashier, "create_return", Json::array(),
                         {{"invoice_id", juices}, {"branch_id", 1}, {"user_id", nullptr}, {"customer_id", nullptr},
                          {"items", Json::array({{{"invoice_item_id", line["invoice_item_id"]}, {"product_id", juice},
                                                  {"quantity", 1}, {"unit_price", 6}, {"total", 6}}})},
                          {"total", 6.96}, {"refund_method", "cash"}}),
                 UserError);
    call_as(cashier, "create_return", Json::array(),
            {{"invoice_id", juices}, {"branch_id", 1}, {"user_id", nullptr}, {"customer_id", nullptr},
             {"items", Json::array({{{"invoice_item_id", line["invoice_item_id"]}, {"product_id", juice}, {"quantity", 1},
                                     {"unit_price", 5.4}, {"total", 5.4}}})},
             {"total", 5.4}, {"refund_method", "cash"}});
    // One water by card: 1.00 + 0.16 = 1.16 to the card account, not the drawer.
    sell(Json::array({{{"product_id", water}, {"quantity", 1}, {"unit_price", 1}, {"total", 1}}}), 1, 0.16, 1.16, "card");

    EXPECT_DOUBLE_EQ(total_stock(water), water_before - 13);
    EXPECT_DOUBLE_EQ(total_stock(juice), juice_before - 1);
    EXPECT_NEAR(drawer() - drawer_before, 12.76 + 12.53 - 6.26, 1e-9);  // 19.03
    // The return's 6.26 splits into 5.40 of sales and 0.86 of tax (6.26 / 1.16 = 5.397).
    const std::map<std::string, double> moved = {
        {"111", 19.03},                        // cash: 12.76 + 12.53 - 6.26
        {"119", 1.16},                         // card receipts
        {"41", -(11 + 10.80 - 5.40 + 1)},      // sales: 17.40 credited
        {"212", -(1.76 + 1.73 - 0.86 + 0.16)}, // output tax: 2.79 credited
        {"51", 6 + 8 - 4 + 0.5},               // cost of goods sold: 12 and 1 waters at 0.50, 2 juices less 1 at 4.00
        {"114", -(6 + 8 - 4 + 0.5)},
    };
    for (const auto& [code, amount] : moved) EXPECT_NEAR(balance(code.c_str()) - before[code], amount, 1e-9) << code;
    expect_sales_invariants(*db, {});
}

}  // namespace
}  // namespace orvessa::testing
