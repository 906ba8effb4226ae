// The copilot's equation gap and its 45-second memo, and profit decisions: generated, regenerated around the
// applied ones, applied through the catalog so that the till reads the new price.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/insights/insights_fixture.hpp"

namespace orvessa::testing {
namespace {

// Exercises reports that are held in a memo and decisions that change stored prices. Tests alter
// the books in two ways: through `call`, where a posting or an applied decision clears what was
// memoised, and by direct SQL, which clears nothing and so shows whether a figure is fresh or
// remembered. The copilot tests move the test clock or post an entry to get past the memo. The
// decision tests build products whose cost, price, stock and sales trigger a chosen rule, then
// generate, apply and generate again.
class CopilotTest : public InsightsTest {
protected:
    // Posts a balanced entry, debit on account 111 and credit on account 31, through the catalog,
    // so the reporting caches are cleared as a side effect.
    void post(double amount) {
        Json cash = scalar("SELECT id FROM accounts WHERE code = '111'");
        Json capital = scalar("SELECT id FROM accounts WHERE code = '31'");
        call("create_journal_entry", {"2026-03-15", "capital",
                                      Json::array({{{"account_id", cash}, {"debit", amount}, {"credit", 0}},
                                                   {{"account_id", capital}, {"debit", 0}, {"credit", amount}}})});
    }
};

TEST_F(CopilotTest, EquationGapIsZeroOnBalancedBooksAndShowsADirectEdit) {
    post(500);
    Json balanced = call("get_accounting_ai_copilot", {30});
    EXPECT_EQ(balanced["balance_sheet"]["equation_gap"], 0);
    EXPECT_EQ(balanced["owner_view"]["score"], 100);
    EXPECT_EQ(balanced["owner_view"]["status_en"], "Excellent");
    EXPECT_EQ(balanced["owner_view"]["summary_en"],
              "Overall status: Excellent (100/100). Operating margin 0.00%, receivables/sales 0.00%, payables/sales 0.00%.");
    EXPECT_EQ(balanced["owner_view"]["focus_today"][0]["title_en"], "Keep current performance");
    EXPECT_EQ(balanced["recent_entries"].size(), 1u);
    EXPECT_EQ(balanced["accountant_functions_map"].size(), 5u);

    // Only the debit line matches the condition, so the entry becomes 540 against 500, which no
    // balanced posting could produce.
    conn().execute("UPDATE journal_entry_lines SET debit = debit + 40 WHERE debit > 0", Json::array());
    // Within 45 seconds the memo answers; the direct edit bypassed every posting that would clear it.
    EXPECT_EQ(call("get_accounting_ai_copilot", {30})["balance_sheet"]["equation_gap"], 0);
    // One second past the memo's life. From here the figures are computed again from the edited
    // lines.
    test_clock->advance(std::chrono::seconds(46));
    Json edited = call("get_accounting_ai_copilot", {30});
    EXPECT_EQ(edited["balance_sheet"]["equation_gap"], 40);
    EXPECT_EQ(edited["integrity"]["unbalanced_entries"], 1);
    // 100 - 5 (one unbalanced entry) - 12 (the gap).
    EXPECT_EQ(edited["owner_view"]["score"], 83);
    EXPECT_EQ(edited["owner_view"]["status"], "watch");
    Json titles = Json::array();
    for (const Json& alert : edited["alerts"]) titles.push_back(alert["title"]);
    EXPECT_EQ(titles, Json::array({"قيود غير متوازنة", "فجوة في المعادلة المحاسبية"}));
    EXPECT_EQ(edited["owner_view"]["focus_today"][0]["title_en"], "Fix unbalanced journal entries");
}

// The clock never moves here, so the change from 0 to 80 can come only from the posting. The
// invoice is a plain insert and leaves the memo in place.
TEST_F(CopilotTest, APostingClearsTheMemoOfTheExecutiveViews) {
    Json before = call("get_executive_command_center", {30});
    invoice({{"total", 80}});
    EXPECT_EQ(call("get_executive_command_center", {30})["sales_summary"]["total_sales"], 0);  // memo still answers
    post(10);  // a posting clears the reporting caches
    EXPECT_EQ(call("get_executive_command_center", {30})["sales_summary"]["total_sales"], 80);
    EXPECT_EQ(before["governance"]["status"], "ok");
}

class DecisionTest : public InsightsTest {
protected:
    // A product sold `sold` pieces today.
    int64_t sold_product(const std::string& name, double cost, double sell, double stock, double sold) {
        // The counter gives each product its own barcode within a test.
        int64_t id = add_product(name, Json(std::to_string(++m_barcode)), {{"cost_price", cost}, {"sell_price", sell}, {"stock_qty", stock}});
        // The line sells at the full price, so the margin follows from `cost` and `sell` alone.
        // With nothing sold no line is written, since the line writer divides by the quantity.
        if (sold > 0) line(invoice(), id, sold, cost, sold * sell);
        return id;
    }
    // Without arguments the list holds only decisions still waiting; applied and approved ones are
    // left out.
    Json pending() { return call("get_ai_decisions"); }
    // Reads the table itself, so a memoised product list cannot hide a missed write.
    double price(int64_t id) { return scalar("SELECT sell_price FROM products WHERE id = ?", {id}).get<double>(); }

private:
    int m_barcode = 800;
};

// A price increase aims at the larger of price x 1.05 and cost x 1.15, rounded to two decimals.
// For `rounds` these are 0.0525 and 0.0529, both 0.05 after rounding, so there would be nothing to
// change and no decision is made.
TEST_F(DecisionTest, RulesGiveTheirDecisionsAndSkipATargetThatRoundsToThePrice) {
    int64_t thin = sold_product("thin", 9.5, 10, 1000, 10);     // margin 5 %, target max(10.5, 10.925) rounds to 10.92
    sold_product("rounds", 0.046, 0.05, 1000, 10);             // target 0.0529 rounds back to 0.05
    // Half the price is margin, so no increase is due; the slow stock gets a cut of 8 %, from 10
    // to 9.2.
    int64_t idle = sold_product("idle", 5, 10, 100, 2);        // stock above max(3 x min, 20), sold 2
    // 600 pieces in 30 days are 20 a day, and a stock of 50 lasts 2.5 days. The order fills up to
    // 14 days.
    int64_t fast = sold_product("fast", 5, 10, 50, 600);        // 20 a day, 2.5 days of cover
    Json decisions = call("generate_autonomous_profit_decisions", {30, 60});
    std::map<int64_t, Json> by_product;
    // The payload is stored as JSON text and must be parsed before its fields can be read.
    for (const Json& d : decisions) by_product[d["product_id"].get<int64_t>()][d["decision_type"].get<std::string>()] = Json::parse(d["action_payload"].get<std::string>());
    ASSERT_EQ(by_product.size(), 3u) << decisions.dump(1);
    EXPECT_EQ(by_product[thin]["price_increase"]["target_price"], 10.92);
    EXPECT_EQ(by_product[idle]["price_decrease"]["target_price"], 9.2);
    EXPECT_EQ(by_product[fast]["restock"]["recommended_qty"], 230);  // 14 x 20 - 50
    // The map would merge two decisions of the same type for one product; the plain count shows
    // that there are none.
    EXPECT_EQ(decisions.size(), 3u);
}

TEST_F(DecisionTest, RegeneratingKeepsAppliedDecisionsAndTheTillReadsTheNewPrice) {
    int64_t thin = sold_product("thin", 9.5, 10, 1000, 10);
    sold_product("fast", 5, 10, 50, 600);
    // Without this call the later read would compute the list afresh and could not show that
    // applying a decision clears it.
    call("get_all_products");  // the product list is now in the memo
    Json first = call("generate_autonomous_profit_decisions");
    ASSERT_EQ(first.size(), 2u);
    int64_t price_decision = 0, restock = 0;
    // The conditional picks which of the two variables receives the id, so the order of the
    // decisions does not matter.
    for (const Json& d : first) (d["decision_type"] == "restock" ? restock : price_decision) = d["id"];

    EXPECT_EQ(call("apply_ai_decision", {price_decision}), Json::array({true, "تم تطبيق تعديل السعر بنجاح"}));
    EXPECT_EQ(price(thin), 10.92);
    Json till = call("get_pos_products_light");
    for (const Json& row : till) {
        if (row["id"] == thin) {
            EXPECT_EQ(row["sell_price"], 10.92);
        }
    }
    for (const Json& row : call("get_all_products")) {
        if (row["id"] == thin) {
            EXPECT_EQ(row["sell_price"], 10.92);
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE table_name = 'products' AND record_id = ?", {thin}), 0)
        << "the local owner has no user id to audit";
    EXPECT_EQ(call("apply_ai_decision", {price_decision}),
              Json::array({false, "القرار غير موجود أو تمت معالجته مسبقاً"}));
    // A restock is only approved: the purchase or transfer remains to be done, which is why its
    // status differs from that of the price change.
    EXPECT_EQ(call("apply_ai_decision", {restock}),
              Json::array({true, "تم اعتماد قرار إعادة التزويد (يتطلب تنفيذ شراء/تحويل)"}));

    call("generate_autonomous_profit_decisions");
    EXPECT_EQ(scalar("SELECT status FROM ai_decisions WHERE id = ?", {price_decision}), "applied");
    EXPECT_EQ(scalar("SELECT status FROM ai_decisions WHERE id = ?", {restock}), "approved");
    // At 10.92 the margin is 13 %: only the restock comes back, as a new pending decision.
    Json again = pending();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["decision_type"], "restock");
    EXPECT_GT(again[0]["id"].get<int64_t>(), restock);
    // Three rows remain: the applied price, the approved restock and one pending restock. Keeping
    // the earlier pending one would make four.
    call("generate_autonomous_profit_decisions");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ai_decisions"), 3) << "the earlier pending decision was replaced";
}

TEST_F(DecisionTest, APriceDecisionNeedsTheRightToEditProductsAndValidData) {
    int64_t thin = sold_product("thin", 9.5, 10, 1000, 10);
    Json decision = call("generate_autonomous_profit_decisions")[0]["id"];
    int64_t cashier_id = call("add_user", {"till1", "pw-till", "Till One", "cashier", 1}).get<int64_t>();
    int64_t manager_id = call("add_user", {"boss", "pw-boss", "Boss", "manager", 1}).get<int64_t>();
    // `Json::array` is spelled out because braces around a single Json value may be read as a copy
    // of it instead of a list. The refusal leaves the decision pending, so the manager can still
    // apply it below.
    EXPECT_THROW(call_as(Actor::user(cashier_id, "till1"), "apply_ai_decision", Json::array({decision})), PermissionDenied);
    EXPECT_EQ(price(thin), 10);
    EXPECT_EQ(call_as(Actor::user(manager_id, "boss"), "apply_ai_decision", Json::array({decision}))[0], true);
    EXPECT_EQ(scalar("SELECT applied_by FROM ai_decisions WHERE id = ?", Json::array({decision})), manager_id);
    // Unlike the local owner, the manager has a user id, so the price change leaves one audit row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE table_name = 'products' AND record_id = ?", {thin}), 1);

    // No status is given, and the reply is about the data rather than a missing decision, so a new
    // row counts as pending by default. A target price of 0 is refused.
    insert("ai_decisions", {{"decision_type", "price_increase"}, {"product_id", thin}, {"title", "x"},
                            {"action_payload", R"({"target_price": 0})"}});
    EXPECT_EQ(call("apply_ai_decision", {conn().last_insert_rowid()}),
              Json::array({false, "بيانات قرار التسعير غير صالحة"}));
}

}  // namespace
}  // namespace orvessa::testing
