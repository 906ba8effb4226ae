// Sales analyses and stock planners over invoices, returns and stock written straight into a fresh store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/store_fixture.hpp"

using namespace orvessa;

namespace {

class AnalyticsTest : public orvessa::testing::StoreTest {
protected:
    // One invoice with one line; `columns` adds or overrides invoice columns. Today is 2026-03-15 locally.
    int64_t sell(int64_t branch, int64_t product, double quantity, double total, const std::string& created_at,
                 Json columns = Json::object()) {
        Json invoice = {{"invoice_number", "INV-" + std::to_string(++m_numbers)}, {"invoice_type", "sale"},
                        {"status", "completed"}, {"is_posted", 1}, {"branch_id", branch}, {"total", total},
                        {"paid_amount", total}, {"payment_method", "cash"}, {"exchange_rate", 1}, {"created_at", created_at}};
        for (const auto& [key, value] : columns.items()) invoice[key] = value;
        std::string names, marks;
        Json values = Json::array();
        for (const auto& [key, value] : invoice.items()) {
            names += (names.empty() ? "" : ", ") + key;
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(value);
        }
        conn().execute("INSERT INTO invoices (" + names + ") VALUES (" + marks + ")", values);
        int64_t id = conn().last_insert_rowid();
        conn().execute("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, cost_price, total) "
                       "VALUES (?, ?, ?, ?, 4, ?)",
                       Json::array({id, product, quantity, total / quantity, total}));
        return id;
    }
    int64_t product(const std::string& name, double stock = 0, double min_stock = 0) {
        conn().execute("INSERT INTO products (name, cost_price, sell_price, stock_qty, min_stock_qty) VALUES (?, 4, 9, ?, ?)",
                       Json::array({name, stock, min_stock}));
        return conn().last_insert_rowid();
    }
    int64_t branch(const std::string& name) {
        conn().execute("INSERT INTO branches (name, branch_code, is_active) VALUES (?, ?, 1)", Json::array({name, name}));
        return conn().last_insert_rowid();
    }
    void stock(int64_t branch_id, int64_t product_id, double quantity) {
        conn().execute("INSERT INTO branch_stock (branch_id, product_id, quantity) VALUES (?, ?, ?)",
                       Json::array({branch_id, product_id, quantity}));
    }
    void give_back(int64_t branch_id, double total, const std::string& created_at) {
        conn().execute("INSERT INTO returns (return_number, branch_id, total, exchange_rate, created_at) VALUES (?, ?, ?, 1, ?)",
                       Json::array({"RET-" + std::to_string(++m_numbers), branch_id, total, created_at}));
    }
    static double num(const Json& value) { return value.get<double>(); }

private:
    int m_numbers = 0;
};

TEST_F(AnalyticsTest, SalesSummaryCountsPostedSalesInTheBaseCurrency) {
    int64_t tea = product("شاي");
    int64_t second = branch("B2");
    sell(1, tea, 1, 100, "2026-03-10 08:00:00", {{"tax_amount", 10}, {"discount_value", 5}});
    sell(second, tea, 1, 50, "2026-03-10 21:30:00", {{"exchange_rate", 2}, {"payment_method", "credit"}, {"paid_amount", 0}});
    sell(1, tea, 1, 20, "2026-03-09 08:00:00", {{"exchange_rate", nullptr}, {"order_type", "delivery"}, {"payment_method", "card"}});
    sell(1, tea, 1, 1000, "2026-03-10 08:00:00", {{"status", "draft"}});
    sell(1, tea, 1, 1000, "2026-03-10 08:00:00", {{"is_posted", 0}});
    give_back(1, 30, "2026-03-10 09:00:00");

    Json all = call("get_sales_summary");
    EXPECT_EQ(all["total_invoices"], 3);
    EXPECT_DOUBLE_EQ(num(all["gross_sales"]), 220);
    EXPECT_DOUBLE_EQ(num(all["total_received"]), 120);
    EXPECT_DOUBLE_EQ(num(all["total_tax"]), 10);
    EXPECT_DOUBLE_EQ(num(all["total_discount"]), 5);
    EXPECT_DOUBLE_EQ(num(all["cash_sales"]), 100);
    EXPECT_DOUBLE_EQ(num(all["credit_sales"]), 100);
    EXPECT_DOUBLE_EQ(num(all["delivery_sales"]), 20);
    EXPECT_DOUBLE_EQ(num(all["total_returns"]), 30);
    EXPECT_DOUBLE_EQ(num(all["total_sales"]), 190);

    // 21:30 UTC on the 10th is the 11th locally.
    Json tenth = call("get_sales_summary", Json::array({"2026-03-10", "2026-03-10"}));
    EXPECT_EQ(tenth["total_invoices"], 1);
    EXPECT_DOUBLE_EQ(num(tenth["total_sales"]), 70);
    Json branch_two = call("get_sales_summary", Json::array({nullptr, nullptr, second}));
    EXPECT_DOUBLE_EQ(num(branch_two["gross_sales"]), 100);
    EXPECT_DOUBLE_EQ(num(branch_two["total_returns"]), 0);
}

TEST_F(AnalyticsTest, SummaryOfReturnsAloneIsNegativeAndMonthsAreAlwaysTwelve) {
    Json empty = call("get_sales_summary");
    EXPECT_EQ(empty["total_invoices"], 0);
    EXPECT_DOUBLE_EQ(num(empty["gross_sales"]), 0);
    give_back(1, 12.5, "2026-02-03 10:00:00");
    EXPECT_DOUBLE_EQ(num(call("get_sales_summary", Json::array({"2026-02-01", "2026-02-28"}))["total_sales"]), -12.5);

    sell(1, product("x"), 2, 40, "2026-02-28 23:00:00");  // March locally, February as stored
    Json months = call("get_monthly_sales", Json::array({2026}));
    ASSERT_EQ(months.size(), 12u);
    EXPECT_DOUBLE_EQ(num(months[1]["sales"]), 40);
    EXPECT_DOUBLE_EQ(num(months[1]["net"]), 27.5);
    EXPECT_DOUBLE_EQ(num(months[2]["sales"]), 0);
    EXPECT_EQ(call("get_monthly_sales", Json::array({2019})).size(), 12u);
}

TEST_F(AnalyticsTest, BranchProfitabilityPerActiveBranch) {
    int64_t tea = product("شاي");
    int64_t idle = branch("B2");
    sell(1, tea, 5, 100, "2026-03-10 08:00:00", {{"tax_amount", 10}});  // cost 5 × 4
    give_back(1, 10, "2026-03-11 08:00:00");
    conn().exec("INSERT INTO expenses (category, amount, branch_id, expense_date) VALUES ('rent', 30, 1, '2026-03-12'), "
                "('rent', 500, 1, '2026-04-01')");
    Json rows = call("get_branch_profitability", Json::array({"2026-03-01", "2026-03-31"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["branch_id"], 1);
    EXPECT_DOUBLE_EQ(num(rows[0]["cogs"]), 20);
    EXPECT_DOUBLE_EQ(num(rows[0]["net_sales"]), 90);
    EXPECT_DOUBLE_EQ(num(rows[0]["gross_profit"]), 60);
    EXPECT_DOUBLE_EQ(num(rows[0]["net_profit"]), 30);
    EXPECT_DOUBLE_EQ(num(rows[0]["margin_pct"]), 33.33);
    EXPECT_EQ(rows[1]["branch_id"], idle);
    EXPECT_DOUBLE_EQ(num(rows[1]["margin_pct"]), 0);
}

TEST_F(AnalyticsTest, AnIdleBranchIsNeverATransferSourceButFeedsTheReplenishmentPlan) {
    int64_t tea = product("شاي");
    int64_t busy = branch("B2"), idle = branch("B3");
    sell(1, tea, 14, 140, "2026-03-12 10:00:00");     // 1 a day over 14 days
    sell(busy, tea, 14, 140, "2026-03-12 10:00:00");  // 1 a day
    stock(1, tea, 2);
    stock(busy, tea, 100);
    stock(idle, tea, 1000);

    Json transfers = call("get_inventory_transfer_recommendations");
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0]["from_branch_id"], busy);
    EXPECT_EQ(transfers[0]["to_branch_id"], 1);
    EXPECT_DOUBLE_EQ(num(transfers[0]["recommended_qty"]), 5);  // 7 days' cover less the 2 on hand
    EXPECT_DOUBLE_EQ(num(transfers[0]["from_coverage_days"]), 100);
    EXPECT_DOUBLE_EQ(num(transfers[0]["to_coverage_days"]), 2);

    conn().execute("UPDATE branch_stock SET quantity = 8 WHERE branch_id = ?", Json::array({busy}));
    Json plan = call("get_autonomous_replenishment_recommendations");  // 30 days: 14/30 a day
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0]["type"], "transfer");
    EXPECT_EQ(plan[0]["branch_id"], 1);
    EXPECT_EQ(plan[0]["source_branch_id"], idle);
    EXPECT_NEAR(num(plan[0]["recommended_qty"]), 14 * 14 / 30.0 - 2, 0.001);
    EXPECT_NEAR(num(plan[0]["days_to_stockout"]), 2 / (14 / 30.0), 0.006);
    EXPECT_EQ(call("get_ai_multi_branch_orchestration")[0]["type"], "transfer");
}

TEST_F(AnalyticsTest, WithoutBranchStockTheFirstBranchHoldsEverythingAndBuysFromTheLastSupplier) {
    int64_t tea = product("شاي", 3);
    branch("B2");
    sell(1, tea, 30, 300, "2026-03-01 10:00:00");  // 1 a day over 30 days
    conn().exec("INSERT INTO suppliers (name) VALUES ('قديم'), ('جديد')");
    conn().execute("INSERT INTO purchases (purchase_number, supplier_id, total, status, created_at) VALUES "
                   "('P1', 1, 10, 'completed', '2026-01-01 10:00:00'), ('P2', 2, 10, 'completed', '2026-02-01 10:00:00')",
                   Json::array());
    conn().execute("INSERT INTO purchase_items (purchase_id, product_id, quantity, unit_price, total) VALUES "
                   "(1, ?1, 1, 3, 3), (2, ?1, 1, 3.5, 3.5)",
                   Json::array({tea}));
    Json plan = call("get_autonomous_replenishment_recommendations");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0]["type"], "purchase");
    EXPECT_EQ(plan[0]["branch_id"], 1);
    EXPECT_DOUBLE_EQ(num(plan[0]["recommended_qty"]), 11);  // 14 days' cover less 3
    EXPECT_EQ(plan[0]["supplier_name"], "جديد");
    EXPECT_DOUBLE_EQ(num(plan[0]["estimated_unit_cost"]), 3.5);
    EXPECT_DOUBLE_EQ(num(plan[0]["days_to_stockout"]), 3);

    Json forecast = call("get_ai_demand_forecast", Json::array({30, 14}));
    ASSERT_EQ(forecast.size(), 1u);
    EXPECT_DOUBLE_EQ(num(forecast[0]["forecast_qty"]), 14);
    EXPECT_EQ(forecast[0]["risk"], "medium");  // 3 on hand: below 7 days, not below 3
    EXPECT_DOUBLE_EQ(num(forecast[0]["suggested_reorder_qty"]), 14 + 7 - 3);
}

TEST_F(AnalyticsTest, ProductAnalysesCountPairsCategoriesAndWholesaleBuyers) {
    int64_t a = product("A"), b = product("B");
    conn().exec("INSERT INTO categories (name) VALUES ('مشروبات')");
    conn().execute("UPDATE products SET category_id = 1 WHERE id = ?", Json::array({a}));
    int64_t invoice = sell(1, a, 2, 20, "2026-03-10 08:00:00");
    conn().execute("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total) VALUES (?, ?, 1, 5, 5)",
                   Json::array({invoice, b}));
    conn().exec("INSERT INTO customers (name, customer_type) VALUES ('جملة', 'wholesale')");
    sell(1, b, 7, 35, "2026-03-11 08:00:00", {{"customer_id", 1}});

    Json pairs = call("get_product_affinity_analysis");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0]["product_a"], "A");
    EXPECT_EQ(pairs[0]["match_count"], 1);
    Json categories = call("get_category_profitability_analysis");
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_DOUBLE_EQ(num(categories[0]["estimated_profit"]), 20 - 4 * 2);
    Json wholesale = call("get_top_wholesale_products");
    ASSERT_EQ(wholesale.size(), 1u);
    EXPECT_EQ(wholesale[0]["name"], "B");
    Json top = call("get_top_products", Json::array({1}));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]["name"], "B");
    EXPECT_DOUBLE_EQ(num(top[0]["total_qty"]), 8);
}

}  // namespace
