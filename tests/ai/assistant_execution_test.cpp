// Executing the assistant's requests on a real store: review modes, rights, manager approval, undo, plans.
#include <gtest/gtest.h>

#include "ai/action_context.hpp"
#include "ai/action_journal.hpp"
#include "ai/assistant_settings.hpp"
#include "ai/finders.hpp"
#include "tests/ai/assistant_fixture.hpp"

namespace orvessa::testing {
namespace {

// Runs assistant requests against a fresh store and checks both the reply and the rows behind it.
// A request is either classified from typed text or built by hand, then goes to execute_action or
// execute_plan with a user and, where wanted, an Approval; the tests then read products,
// movements, approvals and the journal with SQL or ai::read_history. Approval by the user, the
// user's rights and a manager's token are separate gates, so several tests hold one open to
// exercise another. State builds up inside a test, so the order of its calls matters.
TEST_F(AssistantTest, CopilotRefusesAnUnapprovedProductAndAddsItWhenApproved) {
    Json request = service->classify_command("add product Cardamom Coffee price 12 barcode 7001 qty 5");
    ASSERT_EQ(request["action"], "add_product");

    // No Approval is passed here. The reply has to name approval as the missing part, and the
    // count that follows shows that the refusal came before any product row was written.
    Json refused = service->execute_action(request, owner);
    EXPECT_FALSE(refused["ok"].get<bool>());
    EXPECT_TRUE(refused["requires_approval"].get<bool>());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE barcode = '7001'"), 0);

    // The plan reports right and approval separately: the owner has the permission, yet the step
    // cannot run now because it is critical.
    Json plan = service->create_execution_plan(request, owner, "gemini_assistant");
    EXPECT_FALSE(plan["can_execute_now"].get<bool>());
    EXPECT_TRUE(plan["critical"].get<bool>());
    EXPECT_TRUE(plan["has_permission"].get<bool>());

    Json done = service->execute_action(request, owner, approved);
    ASSERT_TRUE(done["ok"].get<bool>()) << done.dump();
    int64_t id = done["data"]["product_id"].get<int64_t>();
    EXPECT_EQ(scalar("SELECT name FROM products WHERE id = ?", {id}), "Cardamom Coffee");
    EXPECT_DOUBLE_EQ(stock_of(id), 5);
    Json history = ai::read_history(*db);
    // execute_action ran twice but the journal holds one entry, so a refused attempt leaves no
    // trace in it. The audit count of 1 below says the same for audit_logs.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["action"], "add_product");
    EXPECT_TRUE(history[0]["reversible"].get<bool>());
    EXPECT_EQ(history[0]["action_id"].get<std::string>().size(), 32u);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE action = 'GEMINI_EXECUTE'"), 1);
}

TEST_F(AssistantTest, AutopilotRunsAllowedReadsAtOnceButNeverCatalogChanges) {
    db->set_setting("gemini_control_mode", "autopilot");
    Json reads = service->create_execution_plan({{"action", "sales_summary"}}, owner, "dashboard");
    EXPECT_TRUE(reads["can_execute_now"].get<bool>());
    // No product is called "nothing", and the reply still asks for approval instead of reporting
    // an unknown product: the approval gate comes before that error.
    Json change = service->execute_action(stock_request("nothing", 2), owner);
    EXPECT_TRUE(change["requires_approval"].get<bool>());  // a critical change still waits for the user
    Json result = service->execute_action({{"action", "sales_summary"}}, owner);
    EXPECT_TRUE(result["ok"].get<bool>()) << result.dump();
}

TEST_F(AssistantTest, TheStoreDecidesRightsWhateverRoleTheCallerClaims) {
    int64_t id = add_product("Sugar", "8001", 10);
    const ai::AssistantUser cashier = add_user("till", "cashier");
    // The approval is given, so the refusal can only come from the missing right, which the reply
    // names.
    Json refused = service->execute_action(stock_request("8001", 5), cashier, approved);
    EXPECT_FALSE(refused["ok"].get<bool>());
    EXPECT_EQ(refused["permission"], "inventory_adjust");

    // A caller that names itself admin passes the assistant's own checks, but the store refuses its user.
    const ai::AssistantUser claims_admin{cashier.actor, "admin"};
    Json denied = service->execute_action(stock_request("8001", 5), claims_admin, approved);
    // Only the role text differs from the cashier above; the actor is the same user. The unchanged
    // stock and the movement count of 0 cover both attempts.
    EXPECT_FALSE(denied["ok"].get<bool>());
    EXPECT_DOUBLE_EQ(stock_of(id), 10);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM inventory_movements WHERE movement_type = 'ai_adjustment'"), 0);
}

TEST_F(AssistantTest, ManagerApprovalIsRequestedThenSpentOnce) {
    int64_t id = add_product("Rice", "9001", 10);
    // The setting lists the action with a gemini_ prefix, while the request itself says
    // update_stock.
    db->set_setting("manager_approval_required_actions", "gemini_update_stock");
    const ai::AssistantUser manager = add_user("floor", "manager");
    const ai::AssistantUser boss = add_user("boss", "admin");

    // `approved` is the user's own confirmation and does not replace the manager's. The first call
    // only opens a request and hands back its token; stock stays at 10.
    Json asked = service->execute_action(stock_request("9001", 4), manager, approved);
    ASSERT_TRUE(asked["requires_manager_approval"].get<bool>()) << asked.dump();
    const std::string token = asked["approval_token"].get<std::string>();
    EXPECT_DOUBLE_EQ(stock_of(id), 10);

    // Not approved yet: refused, nothing moves.
    Json early = service->execute_action(stock_request("9001", 4), manager, {true, token});
    EXPECT_FALSE(early["ok"].get<bool>());
    EXPECT_DOUBLE_EQ(stock_of(id), 10);

    // The approval is recorded as the admin, not as the manager who asked. From here the token is
    // good for one run of the request it was issued for.
    ASSERT_EQ(call_as(boss.actor, "approve_manager_request", {token, boss.actor.user_id}), true);
    // An approval given for 4 units does not pass a request for 40.
    EXPECT_FALSE(service->execute_action(stock_request("9001", 40), manager, {true, token})["ok"].get<bool>());
    // The refused attempt for 40 must not have used up the token, since the same token now carries
    // the original change: 10 + 4 = 14.
    Json done = service->execute_action(stock_request("9001", 4), manager, {true, token});
    ASSERT_TRUE(done["ok"].get<bool>()) << done.dump();
    EXPECT_DOUBLE_EQ(stock_of(id), 14);
    // An identical request with the spent token is refused, so a repeated call cannot add the 4
    // units twice.
    Json again = service->execute_action(stock_request("9001", 4), manager, {true, token});
    EXPECT_FALSE(again["ok"].get<bool>());
    EXPECT_DOUBLE_EQ(stock_of(id), 14);
    EXPECT_EQ(scalar("SELECT status FROM manager_approvals WHERE approval_token = ?", {token}), "consumed");

    // Administrators are never asked for a token.
    EXPECT_TRUE(service->execute_action(stock_request("9001", 1), boss, approved)["ok"].get<bool>());
}

TEST_F(AssistantTest, UndoReversesTheStockChangeThenDeactivatesTheCreatedProduct) {
    Json added = service->execute_action({{"action", "add_product"}, {"args", {{"name", "Tahini"}, {"sell_price", 9}, {"stock_qty", 2}}}},
                                         owner, approved);
    ASSERT_TRUE(added["ok"].get<bool>()) << added.dump();
    int64_t id = added["data"]["product_id"].get<int64_t>();
    // The product was created without a barcode, so the request finds it by name: 2 + 4 = 6.
    ASSERT_TRUE(service->execute_action(stock_request("Tahini", 4), owner, approved)["ok"].get<bool>());
    EXPECT_DOUBLE_EQ(stock_of(id), 6);

    // One classified request serves all three undo calls. It names no target, so each run has to
    // pick the latest change that is not yet undone.
    Json undo = service->classify_command("undo");
    Json first = service->execute_action(undo, owner, approved);
    EXPECT_TRUE(first["ok"].get<bool>()) << first.dump();
    EXPECT_DOUBLE_EQ(stock_of(id), 2);
    // Undo adds an opposite movement of its own type; the stock history grows and is not
    // rewritten.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM inventory_movements WHERE product_id = ? AND movement_type = 'ai_adjustment_undo'", {id}), 1);

    EXPECT_TRUE(service->execute_action(undo, owner, approved)["ok"].get<bool>());
    EXPECT_EQ(scalar("SELECT is_active FROM products WHERE id = ?", {id}), 0);  // still in the catalog, inactive

    // Both changes are undone by now, and an undo is not itself something to undo, so the third
    // call finds nothing.
    Json none = service->execute_action(undo, owner, approved);
    EXPECT_FALSE(none["ok"].get<bool>());
    EXPECT_EQ(none["message"], "لا توجد عملية قابلة للتراجع.");
}

TEST_F(AssistantTest, APlanWhoseSecondStepFailsRollsBackTheFirst) {
    int64_t id = add_product("Lentils", "6001", 10);
    Json steps = Json::array({stock_request("6001", 5), stock_request("no such product anywhere", 1)});
    // Step 1 would bring the stock to 15. Step 2 names no known product, so the first is taken
    // back to 10, and failed_step counts from 1.
    Json failed = service->execute_action({{"action", "multi_step"}, {"steps", steps}}, owner, approved);
    EXPECT_FALSE(failed["ok"].get<bool>());
    EXPECT_EQ(failed["failed_step"], 2);
    EXPECT_DOUBLE_EQ(stock_of(id), 10);
    // The journal keeps the entry of the reversed step and marks it undone, which stops a later
    // undo from reversing it again.
    EXPECT_TRUE(ai::read_history(*db)[0]["undone"].get<bool>());

    // Here the failing step is a lookup of an unknown customer. Rolling back a creation means
    // deactivating the product, so the row is still there with is_active 0.
    Json creating = Json::array({Json{{"action", "add_product"}, {"args", {{"name", "Bulgur"}, {"sell_price", 4}}}},
                                 Json{{"action", "customer_account"}, {"args", {{"customer_name", "nobody at all"}}}}});
    EXPECT_FALSE(service->execute_plan(creating, owner, approved)["ok"].get<bool>());
    EXPECT_EQ(scalar("SELECT is_active FROM products WHERE name = 'Bulgur'"), 0);

    // The stock starts from 10 because the failed plan left nothing behind: 10 + 2 - 1 = 11.
    Json both = service->execute_plan(Json::array({stock_request("6001", 2), stock_request("6001", -1)}), owner, approved);
    EXPECT_TRUE(both["ok"].get<bool>()) << both.dump();
    EXPECT_DOUBLE_EQ(stock_of(id), 11);
    // An empty plan counts as a failure, not as a success with nothing to do.
    EXPECT_EQ(service->execute_plan(Json::array(), owner, approved)["ok"], false);
}

TEST_F(AssistantTest, FindersForgiveArabicSpellingVariants) {
    int64_t coffee = add_product("قهوة عربية", "5001");
    int64_t rice = add_product("أرز بسمتي", "5002");
    ai::AssistantSettings settings = ai::AssistantSettings::read(*db);
    ai::ActionContext context{*db, owner, settings, {}};
    struct Case {
        const char* reference;
        int64_t expected;
    };
    // The variants cover ha for ta marbuta, vowel marks, hamza forms of alef, alef maksura for ya,
    // leading zeros before a barcode and a single word of the name.
    for (const Case& c : {Case{"قهوه عربيه", coffee}, Case{"قَهْوَة عَرَبِيَّة", coffee}, Case{"قهوة عربيه", coffee},
                          Case{"ارز بسمتي", rice}, Case{"إرز بسمتى", rice}, Case{"0005002", rice}, Case{"بسمتي", rice}}) {
        Json row = ai::find_product(context, c.reference);
        // A failed lookup gives JSON null, so the type is checked before the id is read.
        ASSERT_TRUE(row.is_object()) << c.reference;
        EXPECT_EQ(row["id"], c.expected) << c.reference;
    }
    EXPECT_TRUE(ai::find_product(context, "شاي").is_null());
}

TEST_F(AssistantTest, HistoryKeepsTheLastFortyAndMetricsCount) {
    // Entries carry n = 0 to 44. Keeping 40 of 45 drops n = 0 to 4, so the front is 5 and the back
    // 44.
    for (int i = 0; i < 45; ++i) ai::append_history(*db, "update_stock", Json::object(), Json{{"n", i}}, true, 1);
    Json history = ai::read_history(*db);
    ASSERT_EQ(history.size(), 40u);
    EXPECT_EQ(history.front()["result"]["n"], 5);
    EXPECT_EQ(history.back()["result"]["n"], 44);

    // A stored journal that does not parse reads as empty instead of throwing.
    db->set_setting("gemini_action_history_json", "not json");
    EXPECT_TRUE(ai::read_history(*db).empty());
    service->classify_command("fraud");
    Json metrics = service->get_ai_observability_snapshot();
    EXPECT_EQ(metrics["parsed_commands"], 1);
    EXPECT_EQ(metrics["failed_actions"], 0);
}

TEST_F(AssistantTest, AnalysesClampTheirWindowAndReport) {
    Json health = service->execute_action({{"action", "explain_business_health"}, {"args", {{"days", 3}}}}, owner);
    ASSERT_TRUE(health["ok"].get<bool>()) << health.dump();
    // The window is held between 7 and 365 days: 3 becomes 7 and 1000 becomes 365. Neither value
    // is an error.
    EXPECT_EQ(health["data"]["days"], 7);
    EXPECT_EQ(service->execute_action({{"action", "explain_business_health"}, {"args", {{"days", 1000}}}}, owner)["data"]["days"], 365);
    // Each analysis gets empty args and a store with no products added by the test, so it has to
    // supply its own defaults and cope with having little to report.
    for (const char* action : {"reorder_brain", "fraud_guard", "cashflow_90d", "kitchen_optimizer", "gift_cards", "banks_ai",
                               "bank_reconciliation_ai", "vouchers_ai", "project_profitability_ai", "stock_anomalies_ai", "aging_ai",
                               "period_close_ai", "dynamic_pricing", "sales_summary"}) {
        Json result = service->execute_action({{"action", action}, {"args", Json::object()}}, owner);
        EXPECT_TRUE(result["ok"].get<bool>()) << action << ": " << result.dump();
    }
    // dynamic_pricing ran without approval in the loop above; asking it to apply prices turns the
    // same action into a change that needs one.
    Json pricing = service->execute_action({{"action", "dynamic_pricing"}, {"args", {{"apply_top_n", 2}}}}, owner);
    EXPECT_TRUE(pricing["requires_approval"].get<bool>());
}

TEST_F(AssistantTest, ProactiveAlertsReportLowStock) {
    add_product("Flour", "4001", 0);
    // The fixture's add_product takes no minimum, so it is written directly: stock 0 against a
    // minimum of 5.
    conn().execute("UPDATE products SET min_stock_qty = 5 WHERE barcode = '4001'", Json::array());
    Json alerts = service->get_proactive_alerts(owner, 5);
    bool low_stock = false;
    for (const Json& alert : alerts)
        if (alert["key"].get<std::string>().rfind("low_stock_", 0) == 0) low_stock = alert["level"] == "warning";
    EXPECT_TRUE(low_stock) << alerts.dump();
    // A limit of 0 must not mean unlimited: at most one alert may come back.
    EXPECT_LE(service->get_proactive_alerts(owner, 0).size(), 1u);
}

}  // namespace
}  // namespace orvessa::testing
