// Prices and discounts come from the store: a cashier sells at the catalogue, the customer's price level, the
// active promotion and the bundle offer; anything lower needs the discount right, which a manager has.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

// The set-up builds one product for each source of a price, and a single table of sales is then
// tried against them. Refused sales are repeated by the manager, so the two actors differ in role
// but not in what they sell.
class PriceAuthorityTest : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        cashier = Actor::user(call("add_user", {"till1", "pw-till", "Till One", "cashier", 1}).get<int64_t>(), "till1");
        manager = Actor::user(call("add_user", {"boss", "pw-boss", "Boss", "manager", 1}).get<int64_t>(), "boss");
        // Only tea is given a wholesale price, 9 against 10, so it alone can tell the two kinds of
        // customer apart.
        tea = add_product("شاي", "100", {{"stock_qty", 50}, {"sell_price", 10}, {"wholesale_price", 9}});
        juice = add_product("عصير", "101", {{"stock_qty", 50}, {"sell_price", 10}});
        bread = add_product("خبز", "102", {{"stock_qty", 50}, {"sell_price", 3}});
        labneh = add_product("لبنة", "103", {{"stock_qty", 50}, {"sell_price", 10}});
        open = add_product("متنوع", "104", {{"stock_qty", 50}, {"sell_price", 0}, {"has_open_price", 1}});
        // Ten percent off juice: two at 10 make 20, so the promotion allows a discount of 2. The
        // date range must include the store's current day for the offer to count.
        call("add_promotion", Json::array({"عصائر", "percentage", 10, "2026-01-01", "2026-12-31", Json::array({juice})}));
        // Bread at 3 and labneh at 10 come to 13; the bundle price of 11 therefore allows 2 off
        // the invoice and no more.
        call("add_promotion", Json::array({"فطور", "bundle_2", 11, "2026-01-01", "2026-12-31", Json::array({bread, labneh})}));
        wholesale = call("add_customer", Json::array(), {{"name", "مطعم"}, {"customer_type", "wholesale"}}).get<int64_t>();
        retail = add_customer("زبون");
    }
    // A cash sale of `items` (each: product, quantity, price, line discount) with an invoice discount amount.
    Json sell_as(const Actor& actor, const std::vector<std::tuple<int64_t, double, double, double>>& items,
                 double invoice_discount, Json customer) {
        // Lines, subtotal and total are all worked out from the same figures, so a refused sale is
        // refused for its price and not because its sums disagree.
        Json lines = Json::array();
        double subtotal = 0;
        for (const auto& [product, quantity, price, discount] : items) {
            // The discount is for the whole line, not per unit: two juices at 10 less 2 give a
            // line total of 18.
            lines.push_back({{"product_id", product}, {"quantity", quantity}, {"unit_price", price},
                             {"discount", discount}, {"total", quantity * price - discount}});
            subtotal += quantity * price - discount;
        }
        double total = subtotal - invoice_discount;
        // The seller is the actor given to call_as, and user_id is left null. The invoice is paid
        // in full, so no case leaves a debt on the customer.
        return call_as(actor, "create_invoice", Json::array(),
                       {{"branch_id", 1}, {"user_id", nullptr}, {"customer_id", customer}, {"items", lines},
                        {"subtotal", subtotal}, {"discount_type", "amount"}, {"discount_value", invoice_discount},
                        {"tax_rate", 0}, {"tax_amount", 0}, {"total", total}, {"paid_amount", total},
                        {"payment_method", "cash"}});
    }
    Actor cashier, manager;
    int64_t tea = 0, juice = 0, bread = 0, labneh = 0, open = 0, wholesale = 0, retail = 0;
};

TEST_F(PriceAuthorityTest, BelowTheStorePricesACashierIsRefusedAndAManagerMay) {
    struct Case {
        const char* what;
        std::vector<std::tuple<int64_t, double, double, double>> items;
        double invoice_discount;
        bool wholesale_customer;
        bool cashier_may;
    };
    // Each refused row sits close to an allowed one: the bundle allows 2 off and 3 is refused, and
    // tea at 9 passes for the wholesale customer but not for the retail one.
    const Case cases[] = {
        {"the catalogue price", {{tea, 2, 10, 0}}, 0, false, true},
        {"the active promotion", {{juice, 2, 10, 2}}, 0, false, true},
        {"the bundle offer", {{bread, 1, 3, 0}, {labneh, 1, 10, 0}}, 2, false, true},
        {"an open-price product at any price", {{open, 1, 3.5, 0}}, 0, false, true},
        {"the wholesale customer's price level", {{tea, 1, 9, 0}}, 0, true, true},
        {"a price of 0.01", {{tea, 1, 0.01, 0}}, 0, false, false},
        {"a line discount", {{tea, 1, 10, 1}}, 0, false, false},
        {"a 100 % invoice discount", {{tea, 1, 10, 0}}, 10, false, false},
        {"more than the bundle takes off", {{bread, 1, 3, 0}, {labneh, 1, 10, 0}}, 3, false, false},
        {"the wholesale price to a retail customer", {{tea, 1, 9, 0}}, 0, false, false},
    };
    for (const Case& c : cases) {
        // The other cases sell to a named retail customer, so the price level is decided by the
        // customer's type and not by whether there is a customer.
        Json customer = c.wholesale_customer ? Json(wholesale) : Json(retail);
        // Read again for each case, because the allowed sales before it have added invoices and
        // taken stock.
        int64_t invoices = count("SELECT COUNT(*) FROM invoices");
        double stock = total_stock(tea);
        if (c.cashier_may) {
            EXPECT_NO_THROW(sell_as(cashier, c.items, c.invoice_discount, customer)) << c.what;
            // An allowed case ends here; the manager's turn below is only for sales the cashier
            // was refused.
            continue;
        }
        EXPECT_THROW(sell_as(cashier, c.items, c.invoice_discount, customer), PermissionDenied) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), invoices) << c.what;
        EXPECT_DOUBLE_EQ(total_stock(tea), stock) << c.what;
        // The very same sale goes through for the manager, which shows that the role was the
        // reason for the refusal. Exactly one invoice is added, so the cashier's attempt left none
        // behind.
        EXPECT_NO_THROW(sell_as(manager, c.items, c.invoice_discount, customer)) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), invoices + 1) << c.what;
    }
}

}  // namespace
}  // namespace orvessa::testing
