// Transfers, adjustments, reservations and expiry batches.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {
namespace {

class StockDocumentTest : public CommerceTest {
protected:
    void SetUp() override {
        CommerceTest::SetUp();
        branch2 = add_branch("فرع 2");
        user = add_user("keeper", 1);
    }
    int64_t branch2 = 0;
    int64_t user = 0;
};

TEST_F(StockDocumentTest, TransferMovesStockBetweenBranchesUnderItsNumber) {
    int64_t id = add_product("أرز", "1", {{"stock_qty", 10}});
    Json result = call("create_warehouse_transfer",
                       Json::array({1, branch2, user, Json::array({{{"product_id", id}, {"quantity", 4}}}), "ملاحظة"}));
    EXPECT_EQ(result[1], "TRF-20260315-0001");  // the local date, not the UTC one
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), 6);
    EXPECT_DOUBLE_EQ(branch_qty(id, branch2), 4);
    EXPECT_DOUBLE_EQ(total_stock(id), 10);
    Json moves = query("SELECT movement_type, quantity, branch_id, reference_type, reference_id, notes "
                       "FROM inventory_movements ORDER BY id");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0]["movement_type"], "transfer_out");
    EXPECT_EQ(moves[0]["notes"], "تحويل صادر إلى فرع " + std::to_string(branch2));
    EXPECT_EQ(moves[1]["movement_type"], "transfer_in");
    EXPECT_EQ(moves[1]["reference_id"], result[0]);
    EXPECT_EQ(call("generate_transfer_number"), "TRF-20260315-0002");
}

TEST_F(StockDocumentTest, TransferWithAShortageIsRolledBackWhole) {
    int64_t rice = add_product("أرز", "1", {{"stock_qty", 10}});
    int64_t oil = add_product("زيت", "2", {{"stock_qty", 3}});
    Json items = Json::array({{{"product_id", rice}, {"quantity", 2}}, {{"product_id", oil}, {"quantity", 5}}});
    EXPECT_THROW(call("create_warehouse_transfer", Json::array({1, branch2, user, items})), UserError);
    EXPECT_DOUBLE_EQ(branch_qty(rice, 1), 10);
    EXPECT_DOUBLE_EQ(branch_qty(oil, 1), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM branch_stock WHERE branch_id = ?", Json::array({branch2})), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_transfers"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM transfer_items"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements"), 0);
}

TEST_F(StockDocumentTest, TransferToTheSameBranchIsRefused) {
    int64_t id = add_product("أرز", "1", {{"stock_qty", 10}});
    try {
        call("create_warehouse_transfer", Json::array({1, 1, user, Json::array({{{"product_id", id}, {"quantity", 1}}})}));
        FAIL();
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "لا يمكن التحويل لنفس الفرع");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_transfers"), 0);
}

TEST_F(StockDocumentTest, AdjustmentMovesOnlyDifferencesAndIsAudited) {
    int64_t same = add_product("ثابت", "1", {{"stock_qty", 10}});
    int64_t lost = add_product("ناقص", "2", {{"stock_qty", 10}});
    int64_t found = add_product("زائد", "3", {{"stock_qty", 10}});
    Json items = Json::array({{{"product_id", same}, {"expected", 10}, {"actual", 10}},
                              {{"product_id", lost}, {"expected", 10}, {"actual", 7}},
                              {{"product_id", found}, {"expected", 10}, {"actual", 12}}});
    Json result = call("create_stock_adjustment", Json::array({1, user, "physical_count", items}));
    EXPECT_EQ(result[1], "ADJ-20260315-0001");
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_adjustment_items"), 3);
    EXPECT_DOUBLE_EQ(branch_qty(same, 1), 10);
    EXPECT_DOUBLE_EQ(branch_qty(lost, 1), 7);
    EXPECT_DOUBLE_EQ(branch_qty(found, 1), 12);
    Json moves = query("SELECT product_id, movement_type, quantity, notes FROM inventory_movements ORDER BY id");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0]["movement_type"], "adjustment_out");
    EXPECT_DOUBLE_EQ(moves[0]["quantity"].get<double>(), -3);
    EXPECT_EQ(moves[0]["notes"], "تسوية مخزنية رقم ADJ-20260315-0001");
    EXPECT_EQ(moves[1]["movement_type"], "adjustment_in");
    Json audit = query("SELECT new_values, description FROM audit_logs WHERE table_name = 'inventory_adjustments'");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["description"], "إنشاء تسوية مخزنية ADJ-20260315-0001");
    EXPECT_EQ(Json::parse(audit[0]["new_values"].get<std::string>())["items_count"], 3);
}

TEST_F(StockDocumentTest, AdjustmentBelowZeroRollsBack) {
    int64_t id = add_product("قليل", "1", {{"stock_qty", 2}});
    Json items = Json::array({{{"product_id", id}, {"expected", 10}, {"actual", 0}}});
    EXPECT_THROW(call("create_stock_adjustment", Json::array({1, user, "damage", items})), UserError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_adjustments"), 0);
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), 2);
}

TEST_F(StockDocumentTest, DocumentsWithoutLinesOrWithImpossibleQuantitiesAreRefusedWhole) {
    int64_t id = add_product("أرز", "1", {{"stock_qty", 10}});
    struct Case {
        const char* operation;
        Json args;
        const char* code;
    };
    const Case cases[] = {
        {"create_warehouse_transfer", Json::array({1, branch2, user, Json::array()}), "no_document_lines"},
        {"create_warehouse_transfer",
         Json::array({1, branch2, user, Json::array({{{"product_id", id}, {"quantity", -5}}})}), "invalid_quantity"},
        {"create_warehouse_transfer",
         Json::array({1, branch2, user, Json::array({{{"product_id", id}, {"quantity", 0}}})}), "invalid_quantity"},
        {"create_stock_adjustment", Json::array({1, user, "physical_count", Json::array()}), "no_document_lines"},
        {"create_stock_adjustment",
         Json::array({1, user, "physical_count", Json::array({{{"product_id", id}, {"expected", 10}, {"actual", -1}}})}),
         "invalid_quantity"},
    };
    for (const Case& c : cases) {
        try {
            call(c.operation, c.args);
            ADD_FAILURE() << c.operation << " " << c.args.dump() << " was accepted";
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), c.code) << c.args.dump();
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_transfers"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_adjustments"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements"), 0);
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), 10);
}

TEST_F(StockDocumentTest, RecentListsShowTheLatestDocumentsFirstWithTheirTotals) {
    int64_t rice = add_product("أرز", "1", {{"stock_qty", 10}});
    int64_t oil = add_product("زيت", "2", {{"stock_qty", 10}});
    call("create_warehouse_transfer", Json::array({1, branch2, user, Json::array({{{"product_id", rice}, {"quantity", 2}},
                                                                                   {{"product_id", oil}, {"quantity", 3}}})}));
    call("create_warehouse_transfer", Json::array({branch2, 1, user, Json::array({{{"product_id", rice}, {"quantity", 1}}})}));
    call("create_stock_adjustment",
         Json::array({1, user, "lost", Json::array({{{"product_id", oil}, {"expected", 7}, {"actual", 5}}}), "مكسور"}));

    Json transfers = call("get_recent_warehouse_transfers");
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_EQ(transfers[0]["transfer_number"], "TRF-20260315-0002");
    EXPECT_EQ(transfers[0]["from_branch_name"], "فرع 2");
    EXPECT_EQ(transfers[1]["lines"], 2);
    EXPECT_DOUBLE_EQ(transfers[1]["total_quantity"].get<double>(), 5);
    EXPECT_EQ(call("get_recent_warehouse_transfers", Json::array({nullptr, 1})).size(), 1u);

    Json adjustments = call("get_recent_stock_adjustments", Json::array({1}));
    ASSERT_EQ(adjustments.size(), 1u);
    EXPECT_EQ(adjustments[0]["notes"], "مكسور");
    EXPECT_DOUBLE_EQ(adjustments[0]["net_difference"].get<double>(), -2);
    EXPECT_TRUE(call("get_recent_stock_adjustments", Json::array({branch2})).empty());
}

TEST_F(StockDocumentTest, NumbersFollowTheHighestTakenOfTheDay) {
    conn().execute("INSERT INTO inventory_adjustments (adjustment_number, branch_id, user_id, adjustment_type) "
                   "VALUES ('ADJ-20260315-0007', 1, ?, 'lost'), ('ADJ-20260314-0099', 1, ?, 'lost')",
                   Json::array({user, user}));
    EXPECT_EQ(call("generate_adjustment_number"), "ADJ-20260315-0008");
}

TEST_F(StockDocumentTest, ReservationsSetStockAsideWithoutMovingIt) {
    int64_t id = add_product("قطعة", "1", {{"stock_qty", 10}});
    int64_t first = call("reserve_inventory", Json::array({id, 1, 7})).get<int64_t>();
    try {
        call("reserve_inventory", Json::array({id, 1, 4}));
        FAIL();
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "Insufficient available stock. available=3, requested=4");
    }
    try {
        call("reserve_inventory", Json::array({id, 1, 0}));
        FAIL();
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "Quantity must be greater than zero");
    }
    int64_t second = call("reserve_inventory", Json::array({id, 1, 3})).get<int64_t>();
    Json state = call("get_inventory_state_summary", Json::array({id}));
    EXPECT_DOUBLE_EQ(state["on_hand"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(state["reserved"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(state["available"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), 10);

    EXPECT_TRUE(call("release_inventory_reservation", Json::array({first})).get<bool>());
    EXPECT_FALSE(call("consume_inventory_reservation", Json::array({first})).get<bool>());
    EXPECT_TRUE(call("consume_inventory_reservation", Json::array({second})).get<bool>());
    Json rows = query("SELECT reservation_state, released_at FROM inventory_reservations ORDER BY id");
    EXPECT_EQ(rows[0]["reservation_state"], "released");
    EXPECT_FALSE(rows[0]["released_at"].is_null());
    EXPECT_EQ(rows[1]["reservation_state"], "consumed");
    EXPECT_DOUBLE_EQ(call("get_inventory_state_summary", Json::array({id, 1}))["available"].get<double>(), 10);
    // On hand has no fallback to the total: a branch without a row holds nothing.
    EXPECT_DOUBLE_EQ(call("get_inventory_state_summary", Json::array({id, branch2}))["on_hand"].get<double>(), 0);
}

// The test clock stands at 01:30 on 15 March locally, still 14 March in UTC.
TEST_F(StockDocumentTest, ExpiryListsUseTheLocalCalendarDate) {
    int64_t id = add_product("حليب", "1");
    call("add_product_batch", Json::array({id, "2026-03-14", 5, "B1"}));
    call("add_product_batch", Json::array({id, "2026-03-15", 5, "B2"}));
    call("add_product_batch", Json::array({id, "2026-04-30", 5, "B3"}));
    int64_t empty = call("add_product_batch", Json::array({id, "2026-03-10", 0, "B0"})).get<int64_t>();

    Json expired = call("get_expired_products");
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0]["batch_number"], "B1");
    EXPECT_NEAR(expired[0]["days_expired"].get<double>(), 1.0625, 1e-6);  // 25.5 hours

    Json expiring = call("get_expiring_products", Json::array({7}));
    ASSERT_EQ(expiring.size(), 1u);
    EXPECT_EQ(expiring[0]["batch_number"], "B2");
    EXPECT_EQ(expiring[0]["product_name"], "حليب");
    EXPECT_NEAR(expiring[0]["days_remaining"].get<double>(), -0.0625, 1e-6);
    EXPECT_EQ(call("get_expiring_products", Json::array({60})).size(), 2u);

    EXPECT_EQ(call("get_product_batches", Json::array({id})).size(), 2u);
    EXPECT_EQ(call("get_product_batches", Json::array({id, true})).size(), 4u);
    EXPECT_FALSE(call("deduct_from_batch", Json::array({empty, 1})).get<bool>());
    Json batches = call("get_product_batches", Json::array({id}));
    int64_t b2 = batches[0]["id"].get<int64_t>();
    EXPECT_TRUE(call("deduct_from_batch", Json::array({b2, 5})).get<bool>());
    EXPECT_FALSE(call("deduct_from_batch", Json::array({b2, 1})).get<bool>());
    call("delete_product_batch", Json::array({b2}));
    EXPECT_EQ(call("get_product_batches", Json::array({id})).size(), 1u);
}

}  // namespace
}  // namespace orvessa::testing
