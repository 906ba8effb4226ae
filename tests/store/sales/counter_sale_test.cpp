// The till's sale: loyalty points spent and a mixed collection taken are saved with the invoice or not at all.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

class CounterSaleTest : public StockedSalesTest {
protected:
    void SetUp() override {
        StockedSalesTest::SetUp();
        db->set_setting("loyalty_enabled", "0");  // no points earned: only the redemption moves them
        customer = add_customer("هالة");
        call("add_loyalty_points", Json::array({customer, 250}));
    }
    Json counter_sale(double quantity, double total, Json extra) {
        Json kwargs = {{"branch_id", 1},       {"user_id", 1},       {"customer_id", customer},
                       {"items", Json::array({line(tea, quantity, 10)})},
                       {"subtotal", quantity * 10}, {"discount_type", "amount"}, {"discount_value", quantity * 10 - total},
                       {"tax_rate", 0},        {"tax_amount", 0},    {"total", total},
                       {"paid_amount", total}, {"payment_method", "cash"}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("create_counter_sale", Json::array(), kwargs);
    }
    double points() { return scalar("SELECT loyalty_points FROM customers WHERE id = ?", Json::array({customer})).get<double>(); }
    int64_t invoices() { return scalar("SELECT COUNT(*) FROM invoices").get<int64_t>(); }
    int64_t customer = 0;
};

TEST_F(CounterSaleTest, RedeemedPointsLeaveWithTheSale) {
    int64_t id = counter_sale(3, 20, {{"redeemed_points", 100}}).get<int64_t>();
    EXPECT_DOUBLE_EQ(points(), 150);
    Json row = invoice(id);
    EXPECT_DOUBLE_EQ(row["discount_value"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(row["total"].get<double>(), 20);
    EXPECT_DOUBLE_EQ(total_stock(tea), 47);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM drawer_transactions WHERE reference_id = ?", Json::array({id})), 1);
}

TEST_F(CounterSaleTest, ARefusedSaleSpendsNoPointsAndRefusedPointsMakeNoSale) {
    struct Case {
        const char* code;
        double quantity;
        double redeemed;
    };
    for (const Case& c : std::vector<Case>{{"insufficient_points", 1, 250.5},
                                           {"insufficient_stock", 80, 100},
                                           {"invalid_points", 1, -5}}) {
        try {
            counter_sale(c.quantity, c.quantity * 10, {{"redeemed_points", c.redeemed}});
            ADD_FAILURE() << "accepted: " << c.code;
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
        EXPECT_DOUBLE_EQ(points(), 250) << c.code;
        EXPECT_EQ(invoices(), 0) << c.code;
    }
    try {
        counter_sale(1, 10, {{"redeemed_points", 10}, {"customer_id", nullptr}});
        ADD_FAILURE() << "points spent without a customer";
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "customer_required");
    }
}

TEST_F(CounterSaleTest, MixedPaymentIsOneCreditInvoiceWithItsCollectionAndTheRestAsDebt) {
    Json collection = {{"cash_amount", 50},
                       {"card_amount", 0},
                       {"checks", Json::array({{{"check_number", "881"}, {"bank_name", "بنك القدس"},
                                                {"due_date", "2026-05-01"}, {"amount", 30}}})}};
    int64_t id = counter_sale(10, 100, {{"paid_amount", 0}, {"payment_method", "credit"}, {"collection", collection}})
                     .get<int64_t>();
    Json row = invoice(id);
    EXPECT_DOUBLE_EQ(row["paid_amount"].get<double>(), 80);
    EXPECT_EQ(row["payment_method"], "mixed");
    EXPECT_DOUBLE_EQ(customer_balance(customer), 20);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM checks WHERE invoice_id = ?", Json::array({id})), 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(amount) FROM drawer_transactions").get<double>(), 50);
    EXPECT_DOUBLE_EQ(points(), 250);

    // A collection the engine refuses (a check with no due date) leaves no invoice behind, so paying again
    // cannot sell the same cart twice.
    int64_t before = invoices();
    collection["checks"][0]["due_date"] = "";
    EXPECT_THROW(counter_sale(10, 100, {{"paid_amount", 0}, {"payment_method", "credit"}, {"collection", collection},
                                        {"redeemed_points", 100}}),
                 UserError);
    EXPECT_EQ(invoices(), before);
    EXPECT_DOUBLE_EQ(points(), 250);
    EXPECT_DOUBLE_EQ(total_stock(tea), 40);
}

}  // namespace
}  // namespace orvessa::testing
