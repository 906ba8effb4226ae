// orvessa-cli assistant: the window's assistant from a terminal, as the owner or as a signed-in user.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.hpp"

using namespace orvessa::testing;
using Json = nlohmann::ordered_json;

namespace {

// Runs the assistant command of orvessa-cli on a fresh store, one process per step, and checks
// both the printed JSON and what the store holds afterwards. A lookup by barcode in a further
// process shows whether a request really changed anything. The text request stays the same between
// preview and execution, so only the switch makes the difference.
class AssistantCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run("init").status, 0); }
    CommandResult run(const std::string& arguments, const std::string& environment = "") {
        // The environment text stands before the program, so the shell sets the variable for that
        // one command.
        return run_command(environment + " '" + (build_dir() / "cli" / "orvessa-cli").string() + "' --db '" +
                               (temp.path() / "x.db").string() + "' " + arguments,
                           temp.path());
    }
    TempDir temp;
};

TEST_F(AssistantCli, PrintsTheRequestAndPlanAndExecutesOnlyWhenAsked) {
    auto preview = run("assistant 'add product Halva price 14 barcode 3141 qty 2'");
    ASSERT_EQ(preview.status, 0) << preview.err;
    Json shown = Json::parse(preview.out);
    EXPECT_EQ(shown["request"]["action"], "add_product");
    EXPECT_EQ(shown["plan"]["can_execute_now"], false);
    EXPECT_FALSE(shown.contains("result"));
    // Null means no such product: the preview wrote nothing.
    EXPECT_EQ(run("call get_product_by_barcode '[\"3141\"]'").out, "null\n");

    auto executed = run("assistant --execute 'add product Halva price 14 barcode 3141 qty 2'");
    ASSERT_EQ(executed.status, 0) << executed.err;
    EXPECT_EQ(Json::parse(executed.out)["result"]["ok"], true);
    EXPECT_EQ(Json::parse(run("call get_product_by_barcode '[\"3141\"]'").out)["stock_qty"], 2);
}

TEST_F(AssistantCli, ActsWithTheSignedInUsersRights) {
    ASSERT_EQ(run("call add_user '[\"till\", \"pw-till\", \"Till\", \"cashier\", 1]'").status, 0);
    // Without --as the request runs as the owner, which puts the product in the store at 14.
    ASSERT_EQ(run("assistant --execute 'add product Halva price 14 barcode 3141'").status, 0);
    // The cashier asks for 15, so a change that slipped through would show in the price read
    // below.
    auto refused = run("--as till assistant --execute 'add product Halva price 15 barcode 3141'", "ORVESSA_PASSWORD=pw-till");
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    // A refusal ends with status 1 but still prints JSON, which names the permission that was
    // lacking.
    EXPECT_EQ(Json::parse(refused.out)["result"]["permission"], "products_add");
    EXPECT_EQ(Json::parse(run("call get_product_by_barcode '[\"3141\"]'").out)["sell_price"], 14);
    // Leaving out the request gives status 2, distinct from the 1 of a refused one.
    EXPECT_EQ(run("assistant").status, 2);
}

}  // namespace
