// Manufacturing: a two-component order through every stage with its stock and postings worked out by hand,
// the approval that guards a cancel, and stages that fail on a closed fiscal year leaving nothing behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/approvals/manager_approvals.hpp"
#include "store/core/errors.hpp"
#include "store/production/production_orders.hpp"
#include "store/production/production_reports.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

class ProductionTest : public AccountingTest {
protected:
    void SetUp() override {
        AccountingTest::SetUp();
        // Flour 2.50 a kilo and sugar 4.00 a kilo, in stock in the main branch; a cake made of them.
        flour = add_product("دقيق", "1001", {{"is_raw_material", 1}, {"cost_price", 2.5}, {"stock_qty", 100}});
        sugar = add_product("سكر", "1002", {{"is_raw_material", 1}, {"cost_price", 4}, {"stock_qty", 20}});
        cake = add_product("كعكة", "2001", {{"cost_price", 0}, {"stock_qty", 0}});
        owner = add_user("owner", "admin");
    }
    int64_t add_product(const std::string& name, const std::string& barcode, const Json& extra) {
        Json kwargs = {{"name", name}, {"barcode", barcode}, {"unit", "كغ"}, {"sell_price", 20}, {"category_id", nullptr}, {"cost_price", 0}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("add_product", Json::array(), kwargs).get<int64_t>();
    }
    // Nine cakes and one wasted: 20 kg flour (50.00) and 7.5 kg sugar (30.00), labour 15, overhead 5.
    ProductionDraft nine_cakes(const char* status = "draft") {
        ProductionDraft draft;
        draft.status = status;
        draft.product_id = cake;
        draft.quantity = 9;
        draft.waste_quantity = 1;
        draft.labor_cost = 15;
        draft.other_costs = 5;
        draft.components = {{flour, 20}, {sugar, 7.5}};
        draft.user_id = owner;
        return draft;
    }
    double stock(int64_t product) {
        return scalar("SELECT quantity FROM branch_stock WHERE branch_id = 1 AND product_id = ?",
                      Json::array({product})).get<double>();
    }
    double moved(int64_t product) {
        return scalar("SELECT COALESCE(SUM(quantity), 0) FROM inventory_movements WHERE product_id = ?",
                      Json::array({product})).get<double>();
    }
    std::string status_of(int64_t order) {
        return scalar("SELECT status FROM production_orders WHERE id = ?", Json::array({order})).get<std::string>();
    }
    int64_t entry_of(int64_t order, const std::string& reference) {
        return scalar("SELECT id FROM journal_entries WHERE reference_type = ? AND reference_id = ?",
                      Json::array({reference, order})).get<int64_t>();
    }
    std::string approved_cancel_token(int64_t requester, int64_t approver) {
        std::string token = request_manager_approval(*db, "production_cancel", {{"order_id", 1}}, requester, 30);
        EXPECT_TRUE(approve_manager_request(*db, token, approver));
        return token;
    }
    int64_t flour = 0, sugar = 0, cake = 0, owner = 0;
};

TEST_F(ProductionTest, ATwoComponentOrderGoesThroughEveryStage) {
    int64_t order = create_production_order_draft(*db, nine_cakes());
    Json row = query("SELECT * FROM production_orders WHERE id = ?", Json::array({order}))[0];
    EXPECT_EQ(row["production_number"], "PRD-20260315-00001");  // the shop's local day, not UTC's 14th
    EXPECT_EQ(row["status"], "draft");
    EXPECT_DOUBLE_EQ(row["total_cost"].get<double>(), 100);  // 80 material + 15 + 5
    EXPECT_DOUBLE_EQ(row["unit_cost"].get<double>(), 10);    // (100 - 100 x 1/10) / 9
    EXPECT_EQ(query("SELECT quantity, unit_cost FROM product_recipe_version_items WHERE recipe_version_id = ? "
                    "ORDER BY component_product_id",
                    Json::array({row["recipe_version_id"]})),
              Json::parse(R"([{"quantity":20.0,"unit_cost":2.5},{"quantity":7.5,"unit_cost":4.0}])"));
    EXPECT_DOUBLE_EQ(stock(flour), 100);  // a draft moves nothing

    release_production_order(*db, order, owner);
    EXPECT_EQ(status_of(order), "released");

    issue_production_materials(*db, order, owner);
    EXPECT_EQ(status_of(order), "materials_issued");
    EXPECT_DOUBLE_EQ(stock(flour), 80);
    EXPECT_DOUBLE_EQ(stock(sugar), 12.5);
    using Line = std::tuple<std::string, double, double, std::string>;
    EXPECT_EQ(lines_of(entry_of(order, "production_issue")),
              (std::vector<Line>{{"117", 80, 0, "WIP for PRD-20260315-00001"},
                                 {"116", 0, 80, "Raw materials issue PRD-20260315-00001"}}));

    complete_production_order(*db, order, owner, true, true);
    EXPECT_EQ(status_of(order), "completed");
    EXPECT_DOUBLE_EQ(stock(cake), 9);
    EXPECT_EQ(lines_of(entry_of(order, "production_complete")),
              (std::vector<Line>{{"117", 15, 0, "تحميل عمالة PRD-20260315-00001"},
                                 {"214", 0, 15, "مقابل عمالة PRD-20260315-00001"},
                                 {"117", 5, 0, "تحميل صناعي PRD-20260315-00001"},
                                 {"215", 0, 5, "مقابل تحميل صناعي PRD-20260315-00001"},
                                 {"118", 90, 0, "إنتاج تام PRD-20260315-00001"},
                                 {"52", 10, 0, "هدر إنتاج PRD-20260315-00001"},
                                 {"117", 0, 100, "إقفال WIP PRD-20260315-00001"}}));
    EXPECT_DOUBLE_EQ(get_account_balance_snapshot(*db, account("117")), 0);   // WIP cleared
    EXPECT_DOUBLE_EQ(get_account_balance_snapshot(*db, account("118")), 90);  // finished goods
    EXPECT_DOUBLE_EQ(scalar("SELECT cost_price FROM products WHERE id = ?", Json::array({cake})).get<double>(), 10);
    // Each change went through the stock ledger (the opening stock of the components predates it).
    EXPECT_DOUBLE_EQ(moved(flour), -20);
    EXPECT_DOUBLE_EQ(moved(sugar), -7.5);
    EXPECT_DOUBLE_EQ(moved(cake), stock(cake));
    // Repeating a stage already reached changes nothing.
    EXPECT_EQ(complete_production_order(*db, order, owner), order);
    EXPECT_EQ(release_production_order(*db, order, owner), order);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries WHERE reference_id = ? AND reference_type LIKE "
                     "'production%'", Json::array({order})).get<int>(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE action LIKE 'PRODUCTION_%'").get<int>(), 4);

    Json listed = call("get_production_orders", Json::array(), {{"search_text", "كعك"}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["recipe_version_no"], 1);
    EXPECT_TRUE(call("get_production_orders", Json::array(), {{"search_text", "%"}}).empty());
    Json variance = get_production_variance_report(*db, 0, 30);
    EXPECT_DOUBLE_EQ(variance["summary"]["waste_rate"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(variance["summary"]["cost_per_processed_unit"].get<double>(), 10);
    EXPECT_EQ(variance["accounting_snapshot"][1]["account_code"], "117");
}

TEST_F(ProductionTest, TheDraftChecksTheBranchStockAndThePreviewFallsBackToTheTotal) {
    ProductionDraft draft = nine_cakes();
    draft.components = {{flour, 101}};
    try {
        create_production_order_draft(*db, draft);
        FAIL() << "drafted past the stock";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "المادة الخام 'دقيق' غير كافية في الفرع 1. المتاح: 100، المطلوب: 101");
    }
    draft.branch_id = 2;  // branch 2 has no stock row: nothing is available there
    draft.components = {{flour, 1}};
    EXPECT_THROW(create_production_order_draft(*db, draft), UserError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM production_orders").get<int>(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_recipe_versions").get<int>(), 0);

    call("set_product_component", Json::array({cake, flour, 12}));
    call("set_product_component", Json::array({cake, flour, 11}));  // updates the line in place
    Json preview = get_production_recipe_snapshot(*db, cake, 10, 2);
    ASSERT_EQ(preview["component_count"], 1);
    EXPECT_DOUBLE_EQ(preview["components"][0]["available_qty"].get<double>(), 100);  // the product's total
    EXPECT_DOUBLE_EQ(preview["components"][0]["shortage_qty"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(preview["shortage_value"].get<double>(), 25);
    EXPECT_DOUBLE_EQ(preview["material_cost"].get<double>(), 275);

    db->set_setting("allow_negative_stock", "1");
    draft.components = {{flour, 1}};
    EXPECT_GT(create_production_order_draft(*db, draft), 0);
}

TEST_F(ProductionTest, ReleaseNeedsMaterialsAndOneCallProductionPostsBothEntries) {
    ProductionDraft empty = nine_cakes();
    empty.components.clear();
    int64_t bare = create_production_order_draft(*db, empty);
    try {
        release_production_order(*db, bare, owner);
        FAIL();
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "لا يمكن اعتماد أمر إنتاج بدون مواد خام");
    }
    ProductionDraft bad = nine_cakes();
    bad.status = "shipped";
    EXPECT_THROW(add_production_order(*db, bad), UserError);

    int64_t order = add_production_order(*db, nine_cakes("completed"), false);
    EXPECT_EQ(status_of(order), "completed");
    EXPECT_GT(entry_of(order, "production_issue"), 0);
    EXPECT_GT(entry_of(order, "production_complete"), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT cost_price FROM products WHERE id = ?", Json::array({cake})).get<double>(), 0);
    Json dashboard = get_production_dashboard(*db, 1, 30);
    EXPECT_EQ(dashboard["orders_count"], 2);
    EXPECT_DOUBLE_EQ(dashboard["produced_qty"].get<double>(), 18);
}

TEST_F(ProductionTest, CancelNeedsAnotherUsersApprovalAndReturnsTheIssuedMaterials) {
    int64_t worker = add_user("worker", "cashier");
    int64_t boss = add_user("boss", "admin");
    int64_t order = add_production_order(*db, nine_cakes("completed"), false);  // completed: a cancel must refuse it
    ProductionDraft draft = nine_cakes();
    draft.status = "materials_issued";
    int64_t open = add_production_order(*db, draft);
    EXPECT_DOUBLE_EQ(stock(flour), 60);

    try {
        cancel_production_order(*db, open, worker, std::nullopt, std::string("خطأ"));
        FAIL() << "cancelled without approval";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(),
                     "Manager approval is required for 'production_cancel'. Request approval first, then retry with "
                     "approval token.");
    }
    std::string own = request_manager_approval(*db, "production_cancel", nullptr, worker, 30);
    EXPECT_THROW(approve_manager_request(*db, own, worker), UserError);  // nobody approves their own request
    EXPECT_THROW(cancel_production_order(*db, open, worker, own, std::nullopt), UserError);  // still pending
    EXPECT_EQ(status_of(open), "materials_issued");

    std::string token = approved_cancel_token(worker, boss);
    EXPECT_THROW(cancel_production_order(*db, order, worker, token, std::nullopt), UserError);  // completed
    EXPECT_EQ(status_of(order), "completed");
    token = approved_cancel_token(worker, boss);
    conn().execute("UPDATE production_orders SET notes = ' دفعة صباحية ' WHERE id = ?", Json::array({open}));
    cancel_production_order(*db, open, worker, token, std::string(" نقص في الفرن "));
    EXPECT_EQ(status_of(open), "cancelled");
    EXPECT_EQ(scalar("SELECT notes FROM production_orders WHERE id = ?", Json::array({open})), "دفعة صباحية\nنقص في الفرن");
    EXPECT_DOUBLE_EQ(stock(flour), 80);
    EXPECT_DOUBLE_EQ(stock(sugar), 12.5);
    EXPECT_DOUBLE_EQ(get_account_balance_snapshot(*db, account("117")), 0);
    using Line = std::tuple<std::string, double, double, std::string>;
    EXPECT_EQ(lines_of(entry_of(open, "production_cancel")),
              (std::vector<Line>{{"116", 80, 0, "Reverse raw issue PRD-20260315-00002"},
                                 {"117", 0, 80, "Reverse WIP issue PRD-20260315-00002"}}));
    // The token served once.
    EXPECT_THROW(cancel_production_order(*db, open, worker, token, std::nullopt), UserError);
    EXPECT_THROW(call("cancel_production_order", Json::array({open}), {{"approval_token", token}}), UserError);
}

// Everything a stage may touch, to compare before and after a failed stage.
Json store_state(Connection& connection) {
    Json state;
    for (const char* sql : {"SELECT * FROM branch_stock ORDER BY branch_id, product_id",
                            "SELECT id, stock_qty, cost_price FROM products ORDER BY id",
                            "SELECT COUNT(*) AS n FROM inventory_movements", "SELECT COUNT(*) AS n FROM journal_entries",
                            "SELECT id, code, current_balance FROM accounts ORDER BY id",
                            "SELECT * FROM account_mapping ORDER BY operation_key",
                            "SELECT id, status, notes, materials_issued_at, completed_at FROM production_orders"})
        state.push_back(connection.query(sql, Json::array()));
    return state;
}

struct ClosedYearCase {
    const char* name;
    const char* start_status;  // where the order stands before the failing stage
};

class ProductionClosedYearTest : public ProductionTest, public ::testing::WithParamInterface<ClosedYearCase> {};

TEST_P(ProductionClosedYearTest, AStageFailingOnAClosedYearLeavesEverythingAsItWas) {
    ProductionDraft draft = nine_cakes();
    draft.status = GetParam().start_status;
    int64_t order = add_production_order(*db, draft);
    std::string token = approved_cancel_token(owner, add_user("boss", "admin"));
    conn().exec("UPDATE fiscal_years SET status = 'closed'");
    Json before = store_state(conn());
    std::string stage = GetParam().name;
    try {
        if (stage == "issue") issue_production_materials(*db, order, owner);
        if (stage == "complete") complete_production_order(*db, order, owner, true, true);
        if (stage == "cancel") cancel_production_order(*db, order, owner, token, std::string("x"));
        FAIL() << "posted into a closed year";
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "fiscal_year_closed");
    }
    EXPECT_EQ(store_state(conn()), before);
}

INSTANTIATE_TEST_SUITE_P(Stages, ProductionClosedYearTest,
                         ::testing::Values(ClosedYearCase{"issue", "released"},
                                           ClosedYearCase{"complete", "materials_issued"},
                                           ClosedYearCase{"complete", "draft"},  // the auto issue fails first
                                           ClosedYearCase{"cancel", "materials_issued"}),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_from_" + info.param.start_status;
                         });

}  // namespace
