// Delivery orders: shipping progress, a draft paid at the door, and the cash received on a posted order.
#include <nlohmann/json.hpp>

#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

using Lines = std::vector<std::tuple<std::string, double, double>>;

// The base SetUp must run first: `tea` and its stock of 50 come from there. Each test then starts
// with one customer who owes nothing, so a balance read later comes only from that test's own
// order.
class DeliveryTest : public StockedSalesTest {
protected:
    void SetUp() override {
        StockedSalesTest::SetUp();
        customer = add_customer("منى");
    }
    // Sells 4 pieces of tea at 10, so 40 is owed and nothing is paid yet. `customer_id` is a Json
    // value so that a test can pass nullptr for a walk-in order.
    int64_t delivery(bool posted, Json customer_id) {
        return sale(Json::array({line(tea, 4, 10)}), 40,
                    {{"customer_id", customer_id}, {"paid_amount", 0}, {"payment_method", "cash"},
                     {"order_type", "delivery"}, {"shipping_status", "pending"}, {"is_posted", posted},
                     {"shipping_address", "رام الله"}})
            .get<int64_t>();
    }
    int64_t customer = 0;
};

TEST_F(DeliveryTest, StatusAloneChangesOnlyTheShippingStatus) {
    int64_t id = delivery(true, customer);
    // Without the third argument the call only moves the shipping status; the invoice stays
    // "pending" because no money came in.
    EXPECT_EQ(call("update_invoice_shipping", Json::array({id, "preparing"})), true);
    Json row = invoice(id);
    EXPECT_EQ(row["shipping_status"], "preparing");
    EXPECT_EQ(row["status"], "pending");
    EXPECT_EQ(call("get_delivery_orders", Json::array({"preparing"})).size(), 1u);
    EXPECT_TRUE(call("get_delivery_orders", Json::array({"delivered"})).empty());
    EXPECT_EQ(call("get_delivery_orders", Json::array({"all"}))[0]["customer_name"], "منى");
}

TEST_F(DeliveryTest, PostedOrderPaidAtTheDoorBooksTheCashAgainstIt) {
    int64_t id = delivery(true, customer);
    // Posting the unpaid order charged the customer 40. This is the starting point for the drop to
    // 0 after payment.
    EXPECT_DOUBLE_EQ(customer_balance(customer), 40);
    EXPECT_EQ(call("update_invoice_shipping", Json::array({id, "delivered", true})), true);
    Json row = invoice(id);
    EXPECT_EQ(row["status"], "completed");
    EXPECT_DOUBLE_EQ(row["paid_amount"].get<double>(), 40);
    EXPECT_DOUBLE_EQ(customer_balance(customer), 0);
    // TOTAL gives 0.0 on an empty table where SUM would give null, so reading a double works even
    // if no cash was booked.
    EXPECT_DOUBLE_EQ(scalar("SELECT TOTAL(amount) FROM drawer_transactions").get<double>(), 40);
    // The sale has its own entry under the same invoice reference, so the description picks out
    // the collection: cash 111 takes 40 and receivable 113 gives it up.
    EXPECT_EQ(entry_lines("invoice", id, "تحصيل مركب"), (Lines{{"111", 40, 0}, {"113", 0, 40}}));
    // Marked paid a second time, nothing is collected twice.
    EXPECT_EQ(call("update_invoice_shipping", Json::array({id, "delivered", true})), true);
    EXPECT_DOUBLE_EQ(scalar("SELECT TOTAL(amount) FROM drawer_transactions").get<double>(), 40);
}

TEST_F(DeliveryTest, WalkInOrderPaidAtTheDoorMovesCashAndReceivablesOnly) {
    int64_t id = delivery(true, nullptr);
    EXPECT_EQ(call("update_invoice_shipping", Json::array({id, "delivered", true})), true);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer_transactions"), 0);
    // The sale raised 113 by 40 and the payment lowers it by 40. With no customer there is no
    // ledger row to match, so only the accounts show the movement.
    EXPECT_DOUBLE_EQ(scalar("SELECT current_balance FROM accounts WHERE code = '113'").get<double>(), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT current_balance FROM accounts WHERE code = '111'").get<double>(), 40);
}

TEST_F(DeliveryTest, DraftOrderPaidAtTheDoorIsPostedPaidInFull) {
    int64_t id = delivery(false, customer);
    // A draft has not touched the stock. The 4 pieces leave when payment posts it, which gives 46
    // below.
    EXPECT_DOUBLE_EQ(branch_qty(tea, 1), 50);
    EXPECT_EQ(call("update_invoice_shipping", Json::array({id, "delivered", true})), true);
    Json row = invoice(id);
    EXPECT_EQ(row["is_posted"], 1);
    EXPECT_EQ(row["status"], "completed");
    EXPECT_DOUBLE_EQ(branch_qty(tea, 1), 46);
    EXPECT_DOUBLE_EQ(customer_balance(customer), 0);
    // The draft is posted as already paid, so 40 goes straight to 111 and no 113 line appears. The
    // cost is 4 pieces at 5, which is 20 moved from 114 to 51.
    EXPECT_EQ(entry_lines("invoice", id), (Lines{{"111", 40, 0}, {"41", 0, 40}, {"51", 20, 0}, {"114", 0, 20}}));
}

TEST_F(DeliveryTest, FailedPaymentRollsBackAndReportsFalse) {
    // A draft may ask for 80 pieces against a stock of 50, because the shortage only matters on
    // posting.
    int64_t id = sale(Json::array({line(tea, 80, 1)}), 80,
                      {{"paid_amount", 0}, {"order_type", "delivery"}, {"is_posted", false}})
                     .get<int64_t>();
    // The failure comes back as false, not as an exception.
    EXPECT_EQ(call("update_invoice_shipping", Json::array({id, "delivered", true})), false);
    Json row = invoice(id);
    EXPECT_EQ(row["is_posted"], 0);
    // The order was made without a shipping status, so "none" shows that "delivered" was undone
    // together with the failed posting.
    EXPECT_EQ(row["shipping_status"], "none");
    // The failed attempt leaves the draft usable: it can still be cancelled.
    EXPECT_EQ(call("update_invoice_status", Json::array({id, "cancelled"})), true);
    EXPECT_EQ(invoice(id)["status"], "cancelled");
}

}  // namespace
}  // namespace orvessa::testing
