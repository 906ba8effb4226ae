// What the inventory screen reads: stock per branch with what is reserved, and the ledger whose running column
// ends at today's quantity even when the stock began with an opening figure that has no movement.
#include <nlohmann/json.hpp>

#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {
namespace {

class StockLedgerReadTest : public CommerceTest {};

TEST_F(StockLedgerReadTest, TheRunningQuantityCountsBackFromTodaysStock) {
    int64_t branch2 = add_branch("North");
    int64_t keeper = add_user("keeper", 1);
    int64_t id = add_product("Rice", "1", {{"stock_qty", 10}});  // opening stock: no movement
    call("create_warehouse_transfer", Json::array({1, branch2, keeper, Json::array({{{"product_id", id}, {"quantity", 4}}})}));
    call("create_stock_adjustment",
         Json::array({1, keeper, "damage", Json::array({{{"product_id", id}, {"expected", 6}, {"actual", 5}}}), "broken bag"}));
    call("reserve_inventory", Json::array({id, 1, 2}));

    Json all = call("get_product_movements", Json::array({id}));
    ASSERT_EQ(all.size(), 3u);  // newest first
    EXPECT_EQ(all[0]["movement_type"], "adjustment_out");
    const double expected_running[] = {9, 10, 6};  // after each movement, over every branch (10 opening)
    for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(all[i]["running_qty"].get<double>(), expected_running[i]) << i;

    Json main_branch = call("get_product_movements", Json::array({id, 1}));
    ASSERT_EQ(main_branch.size(), 2u);
    EXPECT_DOUBLE_EQ(main_branch[0]["running_qty"].get<double>(), 5);
    EXPECT_DOUBLE_EQ(main_branch[1]["running_qty"].get<double>(), 6);

    Json branches = call("get_product_branch_stock", Json::array({id}));
    ASSERT_EQ(branches.size(), 2u);
    EXPECT_DOUBLE_EQ(branches[0]["quantity"].get<double>(), 5);
    EXPECT_DOUBLE_EQ(branches[0]["reserved"].get<double>(), 2);
    EXPECT_DOUBLE_EQ(branches[1]["quantity"].get<double>(), 4);
    EXPECT_EQ(call("get_product_reservations", Json::array({id})).size(), 1u);
}

}  // namespace
}  // namespace orvessa::testing
