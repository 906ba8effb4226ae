// Gift cards: issue, redeem, top-up, refusals, and two workstations redeeming one card at the same moment.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "store/core/errors.hpp"
#include "tests/store/parties/party_fixture.hpp"

using namespace orvessa;
using orvessa::testing::PartyTest;

namespace {

class GiftCardTest : public PartyTest {
protected:
    std::string refusal(const std::string& operation, const Json& args) {
        try {
            call(operation, args);
        } catch (const UserError& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(GiftCardTest, IssueRedeemToZeroThenTopUpWritesEachMove) {
    int64_t id = call("issue_gift_card", Json::array({"  GC-30 ", 30})).get<int64_t>();
    Json card = call("get_gift_card", Json::array({"GC-30"}));
    EXPECT_EQ(card["id"], id);
    EXPECT_EQ(card["status"], "active");
    EXPECT_DOUBLE_EQ(card["original_amount"].get<double>(), 30);

    Json redeemed = call("redeem_gift_card", Json::array({" GC-30", 30, "sale", 15}));
    EXPECT_EQ(redeemed["card_id"], id);
    EXPECT_DOUBLE_EQ(redeemed["balance_after"].get<double>(), 0);
    EXPECT_EQ(redeemed["status"], "redeemed");

    Json topped = call("topup_gift_card", Json::array({"GC-30", 10}));
    EXPECT_DOUBLE_EQ(topped["balance_after"].get<double>(), 10);
    EXPECT_EQ(call("get_gift_card", Json::array({"GC-30"}))["status"], "active");

    Json moves = query("SELECT transaction_type, amount, balance_after, reference_type, reference_id, notes "
                       "FROM gift_card_transactions WHERE gift_card_id = ? ORDER BY id",
                       Json::array({id}));
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0]["notes"], "Gift card issued");
    EXPECT_EQ(moves[1]["transaction_type"], "redeem");
    EXPECT_EQ(moves[1]["reference_id"], 15);
    EXPECT_EQ(moves[1]["notes"], "Gift card redeemed");
    EXPECT_EQ(moves[2]["notes"], "Gift card topped up");
    EXPECT_DOUBLE_EQ(moves[2]["balance_after"].get<double>(), 10);
}

TEST_F(GiftCardTest, RefusalsCarryTheirMessagesAndChangeNothing) {
    call("issue_gift_card", Json::array({"GC-1", 40}));
    EXPECT_EQ(refusal("issue_gift_card", Json::array({"GC-2", 0.004})), "Gift card amount must be greater than zero");
    EXPECT_EQ(refusal("redeem_gift_card", Json::array({"GC-1", 0})), "Redeem amount must be greater than zero");
    EXPECT_EQ(refusal("redeem_gift_card", Json::array({"nope", 5})), "Gift card not found");
    EXPECT_EQ(refusal("redeem_gift_card", Json::array({"GC-1", 60})),
              "Insufficient gift card balance. balance=40.0, requested=60.0");
    EXPECT_EQ(refusal("topup_gift_card", Json::array({"GC-1", -1})), "Topup amount must be greater than zero");
    conn().execute("UPDATE gift_cards SET status = 'blocked' WHERE card_code = 'GC-1'", Json::array());
    EXPECT_EQ(refusal("redeem_gift_card", Json::array({"GC-1", 5})), "Gift card is not active");
    EXPECT_EQ(refusal("topup_gift_card", Json::array({"GC-1", 5})), "Gift card cannot be topped-up in current status");
    EXPECT_DOUBLE_EQ(call("get_gift_card", Json::array({"GC-1"}))["balance"].get<double>(), 40);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gift_card_transactions"), 1);
    EXPECT_TRUE(call("get_gift_card", Json::array({"GC-2"})).is_null());
}

TEST_F(GiftCardTest, TwoWorkstationsCannotSpendTheSameBalance) {
    constexpr int kCards = 8;
    for (int i = 0; i < kCards; ++i) call("issue_gift_card", Json::array({"RACE-" + std::to_string(i), 100}));

    std::atomic<int> spent{0};
    std::atomic<int> refused{0};
    std::atomic<int> other_errors{0};
    for (int i = 0; i < kCards; ++i) {
        std::latch start(2);
        auto till = [&, code = "RACE-" + std::to_string(i)] {
            start.arrive_and_wait();  // both tills press "pay" together, each on its own connection
            try {
                db->call(Actor::local_owner(), "redeem_gift_card", Json::array({code, 60}), Json::object());
                ++spent;
            } catch (const UserError&) {
                ++refused;
            } catch (...) {
                ++other_errors;
            }
        };
        std::thread first(till);
        std::thread second(till);
        first.join();
        second.join();
    }
    EXPECT_EQ(spent.load(), kCards);
    EXPECT_EQ(refused.load(), kCards);
    EXPECT_EQ(other_errors.load(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gift_cards WHERE ABS(balance - 40) < 0.0001"), kCards);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gift_card_transactions WHERE transaction_type = 'redeem'"), kCards);
}

TEST_F(PartyTest, LoyaltyPointsAreAddedAndRedeemedNeverBelowZero) {
    int64_t id = customer("Loyal");
    EXPECT_DOUBLE_EQ(call("add_loyalty_points", Json::array({id, 12.5})).get<double>(), 12.5);
    EXPECT_DOUBLE_EQ(call("add_loyalty_points", Json::array({id, 2.5})).get<double>(), 15);
    EXPECT_DOUBLE_EQ(call("redeem_loyalty_points", Json::array({id, 10})).get<double>(), 5);
    EXPECT_DOUBLE_EQ(call("redeem_loyalty_points", Json::array({id, 8})).get<double>(), 0);
    EXPECT_DOUBLE_EQ(call("get_customer_by_id", Json::array({id}))["loyalty_points"].get<double>(), 0);
    EXPECT_THROW(call("add_loyalty_points", Json::array({999, 1})), UserError);
}

}  // namespace
