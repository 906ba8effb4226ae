// Where an inventory gap comes from, what is suggested for it, and the branch stock repair.
#include <gtest/gtest.h>

#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

// Builds small stocks by direct inserts and checks how the gap breakdown, the anomalies report and
// the suggestions describe them, then that the branch repair removes the mismatches. The product
// table and the branch rows hold separate quantities, and most cases come from making them
// disagree. The ledger stays empty throughout, so any stock with a value also differs from it.
class InventoryControlTest : public AccountingTest {
protected:
    // Without a branch quantity no branch row is written at all, which the reports count as zero
    // and the repair treats as a row to insert.
    int64_t product(const char* name, double stock, double cost, std::optional<double> branch_qty) {
        conn().execute("INSERT INTO products (name, sell_price, stock_qty, cost_price) VALUES (?, 1, ?, ?)",
                       Json::array({name, stock, cost}));
        int64_t id = conn().last_insert_rowid();
        if (branch_qty)
            conn().execute("INSERT INTO branch_stock (branch_id, product_id, quantity) VALUES (1, ?, ?)",
                           Json::array({id, *branch_qty}));
        return id;
    }
    std::vector<std::string> suggestion_codes() {
        std::vector<std::string> codes;
        Json result = call("get_inventory_control_fix_suggestions");
        for (const Json& s : result["suggestions"])
            codes.push_back(s["code"].get<std::string>());
        return codes;
    }
    static std::vector<std::string> names(const Json& rows) {
        std::vector<std::string> out;
        for (const Json& row : rows) out.push_back(row["name"].get<std::string>());
        return out;
    }
};

TEST_F(InventoryControlTest, TheBreakdownNamesMismatchedZeroCostAndNegativeItems) {
    product("sound", 10, 4, 10);
    product("free", 5, 0, std::nullopt);
    product("short", -2, 3, std::nullopt);
    product("split", 6, 2, 4);
    Json breakdown = call("get_inventory_control_gap_breakdown", Json::array({1}));  // clamped up to 5
    Json summary = breakdown["summary"];
    // 10 x 4 + 5 x 0 - 2 x 3 + 6 x 2 = 46; the negative item lowers the total. The branch rows
    // give 10 x 4 + 4 x 2 = 48, hence a gap of -2.
    EXPECT_DOUBLE_EQ(summary["stock_value"].get<double>(), 46);
    EXPECT_DOUBLE_EQ(summary["branch_stock_value"].get<double>(), 48);
    EXPECT_DOUBLE_EQ(summary["branch_stock_gap_value"].get<double>(), -2);
    EXPECT_EQ(summary["zero_cost_items"], 1);
    EXPECT_DOUBLE_EQ(summary["positive_qty_without_cost"].get<double>(), 5);
    EXPECT_EQ(summary["negative_stock_items"], 1);
    EXPECT_DOUBLE_EQ(summary["negative_stock_value"].get<double>(), 6);
    // Ordered by the size of the value gap whatever its sign: 6 for "short", 4 for "split", 0 for
    // "free". The last is listed although it is worth nothing, because its quantities differ, 5
    // against no row.
    EXPECT_EQ(names(breakdown["branch_mismatches"]), (std::vector<std::string>{"short", "split", "free"}));
    EXPECT_DOUBLE_EQ(breakdown["branch_mismatches"][1]["value_gap"].get<double>(), 4);
    EXPECT_EQ(names(breakdown["top_value_items"])[0], "sound");
    EXPECT_EQ(names(breakdown["zero_cost_items"]), (std::vector<std::string>{"free"}));
    Json anomalies = call("get_stock_anomalies_report");
    EXPECT_EQ(names(anomalies["negative_stock_items"]), (std::vector<std::string>{"short"}));
    EXPECT_DOUBLE_EQ(anomalies["negative_stock_items"][0]["estimated_gap_value"].get<double>(), 6);
    // The ledger lacks this stock too, but the suggestion about the ledger is not given while the
    // stock's own figures are at fault.
    EXPECT_EQ(suggestion_codes(),
              (std::vector<std::string>{"branch_stock_gap", "zero_cost_items", "negative_stock_items"}));
}

TEST_F(InventoryControlTest, SuggestionsForAConsistentStockDependOnTheLedger) {
    // No stock and no entries agree at zero.
    EXPECT_EQ(suggestion_codes(), (std::vector<std::string>{"inventory_ok"}));
    product("sound", 10, 4, 10);  // the ledger never saw these 40
    EXPECT_EQ(suggestion_codes(), (std::vector<std::string>{"gl_inventory_gap"}));
}

TEST_F(InventoryControlTest, TheBranchRepairGivesEveryProductARowAndTheirSumAsStock) {
    int64_t free = product("free", 5, 0, std::nullopt);
    int64_t split = product("split", 6, 2, 4);
    Json result = call("reconcile_branch_stock_from_products");
    EXPECT_EQ(result["target_branch_id"], 1);
    EXPECT_EQ(result["inserted_missing_branch_rows"], 1);
    EXPECT_EQ(result["synced_products"], 2);
    // Where a branch row exists it wins, so the product's 6 becomes 4. Only "free", which had no
    // row, passes its own quantity of 5 to the branch.
    EXPECT_DOUBLE_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", Json::array({split})).get<double>(), 4);
    EXPECT_DOUBLE_EQ(
        scalar("SELECT quantity FROM branch_stock WHERE product_id = ?", Json::array({free})).get<double>(), 5);
    EXPECT_TRUE(call("get_inventory_control_gap_breakdown")["branch_mismatches"].empty());
}

}  // namespace
