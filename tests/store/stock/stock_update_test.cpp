// update_stock: branch seeding, the negative-stock rule, cartons passing to pieces, recipe items consuming components.
#include <nlohmann/json.hpp>

#include "store/stock/stock.hpp"
#include "store/core/errors.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {
namespace {

class StockUpdateTest : public CommerceTest {
protected:
    Json move(int64_t product_id, double change, const char* type = "sale", Json branch = nullptr,
              Json reference_type = "invoice") {
        return call("update_stock", Json::array({product_id, change, type, reference_type, 1, nullptr, branch, ""}));
    }
    int64_t movements(int64_t product_id) {
        return count("SELECT COUNT(*) FROM inventory_movements WHERE product_id = ?", Json::array({product_id}));
    }
};

TEST_F(StockUpdateTest, UnknownProductReturnsFalseAndWritesNothing) {
    EXPECT_FALSE(move(4242, -1).get<bool>());
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements"), 0);
}

TEST_F(StockUpdateTest, ShortageIsRefusedWithItsMessageUnlessNegativeStockIsAllowed) {
    int64_t id = add_product("شاي", "1", {{"stock_qty", 2}});
    try {
        move(id, -3);
        FAIL();
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "مخزون غير كافٍ للصنف 'شاي' في الفرع 1. المتاح: 2, المطلوب: 3");
    }
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), 2);
    EXPECT_EQ(movements(id), 0);
    db->set_setting("allow_negative_stock", "1");
    EXPECT_TRUE(move(id, -3).get<bool>());
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), -1);
    EXPECT_DOUBLE_EQ(total_stock(id), -1);
    Json row = query("SELECT movement_type, quantity, reference_type, reference_id FROM inventory_movements")[0];
    EXPECT_EQ(row["movement_type"], "sale");
    EXPECT_DOUBLE_EQ(row["quantity"].get<double>(), -3);
    EXPECT_EQ(row["reference_type"], "invoice");
    EXPECT_EQ(row["reference_id"], 1);
}

struct ToleranceCase {
    double change;
    bool passes;
};
class StockToleranceTest : public StockUpdateTest, public ::testing::WithParamInterface<ToleranceCase> {};

TEST_P(StockToleranceTest, ShortageHasATenThousandthTolerance) {
    int64_t id = add_product("سكر", "2", {{"stock_qty", 1}});
    if (GetParam().passes) {
        EXPECT_TRUE(move(id, GetParam().change).get<bool>());
    } else {
        EXPECT_THROW(move(id, GetParam().change), UserError);
    }
}
INSTANTIATE_TEST_SUITE_P(Edges, StockToleranceTest,
                         ::testing::Values(ToleranceCase{-1.00005, true}, ToleranceCase{-1.001, false},
                                           ToleranceCase{-1.0, true}));

TEST_F(StockUpdateTest, FirstMovementInABranchSeedsItFromAnOlderTotal) {
    int64_t branch2 = add_branch("فرع 2");
    int64_t legacy = add_product("قديم", "3");
    conn().execute("UPDATE products SET stock_qty = 40 WHERE id = ?", Json::array({legacy}));
    move(legacy, -5, "sale", branch2);
    EXPECT_DOUBLE_EQ(branch_qty(legacy, branch2), 35);
    EXPECT_DOUBLE_EQ(total_stock(legacy), 35);

    int64_t current = add_product("حالي", "4", {{"stock_qty", 10}});
    move(current, 3, "purchase", branch2, "purchase");
    EXPECT_DOUBLE_EQ(branch_qty(current, branch2), 3);
    EXPECT_DOUBLE_EQ(total_stock(current), 13);
}

TEST_F(StockUpdateTest, CartonSaleMovesItsPiecesAndFailsWhenPiecesAreShort) {
    int64_t pieces = add_product("علبة", "10", {{"stock_qty", 30}});
    int64_t carton = add_product("كرتونة", "11",
                                 {{"is_composite", 1}, {"pieces_per_unit", 12}, {"linked_product_id", pieces},
                                  {"stock_qty", 3}});
    EXPECT_DOUBLE_EQ(call("get_product_by_id", Json::array({carton}))["stock_qty"].get<double>(), 2.5);
    move(carton, -2);
    EXPECT_DOUBLE_EQ(branch_qty(carton, 1), 1);
    EXPECT_DOUBLE_EQ(branch_qty(pieces, 1), 6);
    Json linked = query("SELECT movement_type, quantity, reference_id FROM inventory_movements WHERE product_id = ?",
                        Json::array({pieces}));
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0]["movement_type"], "sale_linked");
    EXPECT_DOUBLE_EQ(linked[0]["quantity"].get<double>(), -24);
    EXPECT_EQ(movements(carton), 1);

    // 6 pieces cannot make a carton of 12: the whole change goes back, carton included.
    EXPECT_THROW(move(carton, -1), UserError);
    EXPECT_DOUBLE_EQ(branch_qty(carton, 1), 1);
    EXPECT_DOUBLE_EQ(branch_qty(pieces, 1), 6);
}

TEST_F(StockUpdateTest, RecipeItemSaleConsumesComponentsAndPurchaseRaisesItsOwnStock) {
    int64_t flour = add_product("دقيق", "20", {{"is_raw_material", 1}, {"stock_qty", 10}});
    int64_t box = add_product("علبة", "21", {{"is_raw_material", 1}, {"stock_qty", 10}});
    int64_t pizza = add_product("بيتزا", "22", {{"is_restaurant_item", 1}});
    call("add_product_component", Json::array({pizza, flour, 0.2}));
    call("add_product_component", Json::array({pizza, box, 1}));
    move(pizza, -5);
    EXPECT_DOUBLE_EQ(branch_qty(flour, 1), 9);
    EXPECT_DOUBLE_EQ(branch_qty(box, 1), 5);
    EXPECT_DOUBLE_EQ(total_stock(pizza), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements WHERE notes = 'تلقائي: '"), 2);
    move(pizza, 4, "purchase", nullptr, "purchase");
    EXPECT_DOUBLE_EQ(branch_qty(pizza, 1), 4);
    EXPECT_DOUBLE_EQ(branch_qty(flour, 1), 9);
}

TEST_F(StockUpdateTest, WithoutCommitTheCallersTransactionDecides) {
    int64_t id = add_product("ماء", "30", {{"stock_qty", 5}});
    conn().exec("BEGIN IMMEDIATE");
    StockChange change{id, -2, "sale", "invoice", 9, nullptr, nullptr, ""};
    EXPECT_TRUE(update_stock(*db, change));
    conn().exec("ROLLBACK");
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), 5);
    EXPECT_EQ(movements(id), 0);
}

TEST_F(StockUpdateTest, BranchQuantityFallsBackToTheTotal) {
    int64_t id = add_product("قهوة", "40");
    conn().execute("UPDATE products SET stock_qty = 8 WHERE id = ?", Json::array({id}));
    EXPECT_DOUBLE_EQ(call("get_branch_stock_quantity", Json::array({id, 2})).get<double>(), 8);
    EXPECT_DOUBLE_EQ(call("get_branch_stock_quantity", Json::array({999})).get<double>(), 0);
}

TEST_F(StockUpdateTest, CartCheckAddsLinesAndNamesTheFirstShortage) {
    int64_t tea = add_product("شاي", "50", {{"stock_qty", 5}});
    int64_t service = add_product("توصيل", nullptr, {{"is_service", 1}});
    Json items = Json::array({{{"product_id", tea}, {"quantity", 3}},
                              {{"product_id", service}, {"quantity", 100}},
                              {{"product_id", tea}, {"quantity", 3}},
                              {{"product_id", tea}, {"quantity", -50}}});
    Json result = call("validate_stock_for_items", Json::array({items}));
    EXPECT_EQ(result, Json::array({false, "مخزون غير كافٍ للصنف 'شاي'. المتاح: 5, المطلوب: 6"}));
    items.erase(2);
    EXPECT_EQ(call("validate_stock_for_items", Json::array({items})), Json::array({true, ""}));
    Json unknown = Json::array({{{"product_id", 777}, {"quantity", 1.23456}}});
    EXPECT_EQ(call("validate_stock_for_items", Json::array({unknown}))[1],
              "مخزون غير كافٍ للصنف '777'. المتاح: 0, المطلوب: 1.235");
    db->set_setting("allow_negative_stock", "1");
    EXPECT_EQ(call("validate_stock_for_items", Json::array({unknown}))[0], true);
}

TEST_F(StockUpdateTest, CartCheckLooksThroughRecipesAndCartons) {
    int64_t flour = add_product("دقيق", "60", {{"is_raw_material", 1}, {"stock_qty", 1}});
    int64_t bread = add_product("خبز", "61", {{"is_composite", 1}});
    call("add_product_component", Json::array({bread, flour, 0.3}));
    Json four = Json::array({{{"product_id", bread}, {"quantity", 4}}});
    EXPECT_EQ(call("validate_stock_for_items", Json::array({four}))[1],
              "مخزون غير كافٍ للصنف 'دقيق'. المتاح: 1, المطلوب: 1.2");
    int64_t can = add_product("علبة", "62", {{"stock_qty", 10}});
    int64_t carton = add_product("كرتونة", "63",
                                 {{"is_composite", 1}, {"pieces_per_unit", 6}, {"linked_product_id", can},
                                  {"stock_qty", 5}});
    Json two = Json::array({{{"product_id", carton}, {"quantity", 2}}});
    EXPECT_EQ(call("validate_stock_for_items", Json::array({two}))[1],
              "مخزون غير كافٍ للصنف 'علبة'. المتاح: 10, المطلوب: 12");
}

}  // namespace
}  // namespace orvessa::testing
