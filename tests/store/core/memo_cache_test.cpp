// Result cache: lifetimes, invalidation sets and the bounded pruning rule.
#include <gtest/gtest.h>

#include "store/core/operation_registry.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using orvessa::testing::StoreTest;
using namespace std::chrono_literals;

TEST_F(StoreTest, CachedValueExpiresAfterItsLifetime) {
    MemoCache& memo = db->memo();
    Json key = Json::array({"get_invoices", "", 50});
    memo.set(key, Json::array({1, 2}), memo_lifetime("get_invoices"));
    test_clock->advance(9s);
    ASSERT_TRUE(memo.get(key));
    EXPECT_EQ(*memo.get(key), Json::array({1, 2}));
    test_clock->advance(1s);  // 10 s: expired, removed on read
    EXPECT_FALSE(memo.get(key));
    EXPECT_EQ(memo.size(), 0u);
}

TEST_F(StoreTest, LifetimeBelowOneSecondCountsAsOne) {
    Json key = Json::array({"x"});
    db->memo().set(key, 1, 0.2);
    test_clock->advance(999ms);
    EXPECT_TRUE(db->memo().get(key));
    test_clock->advance(1ms);
    EXPECT_FALSE(db->memo().get(key));
}

TEST_F(StoreTest, InvalidationSetsDropOnlyTheirOperations) {
    MemoCache& memo = db->memo();
    memo.set(Json::array({"get_invoices", 1}), 1, 10);
    memo.set(Json::array({"get_all_products", "a"}), 2, 8);
    memo.set(Json::array({"get_customer_statement", 3}), 3, 20);
    memo.set(Json("get_trial_balance"), 4, 20);  // a key that is a single value

    db->invalidate_product_caches();
    EXPECT_FALSE(memo.get(Json::array({"get_all_products", "a"})));
    EXPECT_TRUE(memo.get(Json::array({"get_invoices", 1})));

    db->invalidate_reporting_caches();
    EXPECT_FALSE(memo.get(Json::array({"get_invoices", 1})));
    EXPECT_FALSE(memo.get(Json("get_trial_balance")));
    EXPECT_TRUE(memo.get(Json::array({"get_customer_statement", 3})));  // named by neither set

    memo.invalidate({});  // an empty set does nothing
    EXPECT_TRUE(memo.get(Json::array({"get_customer_statement", 3})));
}

TEST_F(StoreTest, PruningScansOnlyTheOldest512Entries) {
    MemoCache& memo = db->memo();
    // 600 short-lived entries first, then long-lived ones up to the threshold.
    for (int i = 0; i < 600; ++i) memo.set(Json::array({"short", i}), i, 1);
    for (int i = 600; i < 2048; ++i) memo.set(Json::array({"long", i}), i, 60);
    EXPECT_EQ(memo.size(), 2048u);
    test_clock->advance(2s);
    memo.set(Json::array({"long", 2048}), 0, 60);  // 2049 entries: prune
    // The first 512 expired ones went; the 88 expired ones beyond the scan stay.
    EXPECT_EQ(memo.size(), 2049u - 512u);
    EXPECT_FALSE(memo.get(Json::array({"short", 0})) != nullptr);
}
