// Cost centres and projects: the movement summary and the profitability of a project's documents.
#include <gtest/gtest.h>

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/accounts.hpp"
#include "store/core/errors.hpp"
#include "tests/store/cash/cash_fixture.hpp"

using namespace orvessa;
using orvessa::testing::CashTest;

namespace {

class ProjectTest : public CashTest {
protected:
    int64_t add_project(const std::string& code, Json extra = Json::object()) {
        Json kwargs = {{"code", code}, {"name", "مشروع " + code}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("add_project", Json::array(), kwargs).get<int64_t>();
    }
    void post_tagged(int64_t center, double amount, const std::string& date) {
        Json lines = Json::array({{{"account_id", get_account_id_by_code(*db, "52").value()}, {"debit", amount},
                                   {"cost_center_id", center}},
                                  {{"account_id", get_account_id_by_code(*db, "111").value()}, {"credit", amount}}});
        call("create_journal_entry", Json::array({date, "tagged", lines}));
    }
};

TEST_F(ProjectTest, ACostCentreSummaryListsOnlyCentresThatMovedWhenBounded) {
    int64_t shop = call("add_cost_center", Json::array({" B ", "المحل"})).get<int64_t>();
    call("add_cost_center", Json::array({"A", "المستودع"}));
    post_tagged(shop, 40, "2026-03-01");
    post_tagged(shop, 60, "2026-03-10");
    Json all = call("get_cost_center_summary");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["code"], "A");
    EXPECT_DOUBLE_EQ(all[0]["net_amount"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(all[1]["total_debit"].get<double>(), 100);
    Json bounded = call("get_cost_center_summary", Json::array({"2026-03-05", "2026-03-31"}));
    ASSERT_EQ(bounded.size(), 1u);
    EXPECT_EQ(bounded[0]["code"], "B");
    EXPECT_DOUBLE_EQ(bounded[0]["net_amount"].get<double>(), 60);
    EXPECT_THROW(call("add_cost_center", Json::array({"B", "x"})), UserError);
}

TEST_F(ProjectTest, AnInvoiceOfThreeLinesAndAnExpenseMakeTheProjectsProfit) {
    int64_t customer = add_customer("بلدية");
    int64_t site = add_project("P1", {{"customer_id", customer}, {"budget", 5000}, {"city", "نابلس"}});
    add_project("P2");
    int64_t tea = add_product("شاي", "100", {{"stock_qty", 50}, {"cost_price", 5}});
    int64_t rice = add_product("أرز", "200", {{"stock_qty", 50}, {"cost_price", 20}});
    sale(Json::array({line(tea, 10, 10), line(rice, 2, 50), line(tea, 5, 20)}), 300, {{"project_id", site}});
    set_mapping_account(*db, "pos_expenses", get_account_id_by_code(*db, "52"));
    call("create_expense", Json::array(), {{"category", "نقل"}, {"amount", 40}, {"description", ""}, {"user_id", cashier},
                                           {"branch_id", 1}, {"project_id", site}});
    Json rows = call("get_project_profitability_report");
    ASSERT_EQ(rows.size(), 2u);
    const Json& p1 = rows[0];
    EXPECT_EQ(p1["code"], "P1");
    EXPECT_EQ(p1["invoice_count"], 1);
    EXPECT_DOUBLE_EQ(p1["sales_total"].get<double>(), 300);
    EXPECT_DOUBLE_EQ(p1["paid_total"].get<double>(), 300);
    EXPECT_DOUBLE_EQ(p1["cogs_total"].get<double>(), 15 * 5 + 2 * 20);
    EXPECT_DOUBLE_EQ(p1["expense_total"].get<double>(), 40);
    EXPECT_DOUBLE_EQ(p1["gross_profit"].get<double>(), 300 - 115);
    EXPECT_DOUBLE_EQ(p1["net_profit"].get<double>(), 300 - 115 - 40);
    EXPECT_DOUBLE_EQ(p1["margin_pct"].get<double>(), 48.33);
    EXPECT_EQ(p1["customer_name"], "بلدية");
    EXPECT_DOUBLE_EQ(rows[1]["margin_pct"].get<double>(), 0);  // no sales: no division
    EXPECT_EQ(call("get_project_profitability_report", Json::array({"2026-03-16"}))[0]["invoice_count"], 0);
    EXPECT_EQ(call("get_project_profitability_report", Json::array(), {{"customer_id", customer}}).size(), 1u);
}

TEST_F(ProjectTest, UpdatingTakesOnlyTheAcceptedFields) {
    int64_t id = add_project("P1");
    EXPECT_TRUE(call("update_project", Json::array({id}), {{"status", "on_hold"}, {"city", " رام الله "}}).get<bool>());
    Json row = call("get_projects", Json::array({nullptr, "on_hold"}))[0];
    EXPECT_EQ(row["city"], "رام الله");
    EXPECT_FALSE(call("update_project", Json::array({id})).get<bool>());
    EXPECT_THROW(call("update_project", Json::array({id}), {{"status", "dreaming"}}), UserError);
    EXPECT_THROW(call("update_project", Json::array({id}), {{"name", " "}}), UserError);
    add_project("P2");
    EXPECT_THROW(call("update_project", Json::array({id}), {{"code", "P2"}}), UserError);
    EXPECT_EQ(call("get_projects", Json::array({nullptr, "on_hold"})).size(), 1u);
}

}  // namespace
