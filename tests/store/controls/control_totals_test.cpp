// The kept control totals (what customers owe, the stock at cost) against a recomputation over every row,
// after a random mix of the documents that move them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "store/controls/control_reconciliation.hpp"
#include "store/controls/ledger_watch.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "tests/store/sales/sales_fixture.hpp"

using namespace orvessa;
using orvessa::testing::SalesTest;

namespace {

class ControlTotalsTest : public SalesTest {
protected:
    double kept(const char* name) {
        return scalar("SELECT micros FROM control_totals WHERE name = ?", Json::array({name})).get<double>() / 1e6;
    }
    // Written here in plain SQL, apart from the engine's own expressions: a carton's stock lives in its pieces.
    double recomputed_receivables() { return scalar("SELECT TOTAL(balance) FROM customers").get<double>(); }
    double recomputed_inventory() {
        return scalar("SELECT TOTAL(stock_qty * cost_price) FROM products "
                      "WHERE linked_product_id IS NULL OR COALESCE(is_composite, 0) = 0")
            .get<double>();
    }
    void expect_totals_agree(const std::string& step) {
        EXPECT_NEAR(kept("receivables"), recomputed_receivables(), 1e-6) << step;
        EXPECT_NEAR(kept("inventory"), recomputed_inventory(), 1e-6) << step;
        // The live audit's figures are the on-demand report's, to the cent.
        db->invalidate_reporting_caches();
        Json live = live_control_reconciliation(*db);
        EXPECT_EQ(live, get_control_accounts_reconciliation(*db)) << step;
        EXPECT_DOUBLE_EQ(live["subledger_receivables"].get<double>(), round_money(recomputed_receivables())) << step;
        EXPECT_DOUBLE_EQ(live["operational_inventory"].get<double>(), round_money(recomputed_inventory())) << step;
    }
};

TEST_F(ControlTotalsTest, KeptTotalsFollowARandomMixOfDocuments) {
    std::mt19937 random(20261216);
    auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto price = [&random] { return std::uniform_int_distribution<int>(101, 4999)(random) / 100.0; };

    std::vector<int64_t> goods;
    for (int i = 0; i < 4; ++i)
        goods.push_back(add_product("صنف " + std::to_string(i), std::to_string(500 + i),
                                    {{"stock_qty", 2000}, {"cost_price", 1.37 * (i + 1)}}));
    int64_t piece = goods[0];
    // A carton sold from its own stock (its pieces follow), and a carton whose stock is its pieces': the
    // latter's own figures must never be counted beside them.
    int64_t carton = add_product("كرتونة", "599", {{"stock_qty", 50}, {"cost_price", 0}, {"pieces_per_unit", 12},
                                                    {"linked_product_id", piece}});
    add_product("كرتونة مشتقة", "598", {{"stock_qty", 3}, {"cost_price", 16.44}, {"is_composite", 1},
                                         {"pieces_per_unit", 12}, {"linked_product_id", piece}});
    std::vector<int64_t> customers = {add_customer("سامي"), add_customer("ليلى")};
    int64_t supplier = call("add_supplier", Json::array({"مورد"})).get<int64_t>();
    std::vector<std::pair<int64_t, Json>> returnable;  // invoice, the line that may go back
    expect_totals_agree("start");

    for (int step = 0; step < 40; ++step) {
        int64_t product = goods[below(static_cast<int>(goods.size()))];
        double quantity = 1 + below(4);
        double unit = price();
        std::string label = "step " + std::to_string(step);
        switch (below(6)) {
        case 0: {  // a cash sale
            Json item = line(product, quantity, unit);
            int64_t id = sale(Json::array({item}), round_money(quantity * unit)).get<int64_t>();
            returnable.emplace_back(id, item);
            label += " cash sale";
            break;
        }
        case 1: {  // a sale on a customer's account, sometimes of a carton
            int64_t sold = below(3) == 0 ? carton : product;
            double total = round_money(quantity * unit);
            sale(Json::array({line(sold, quantity, unit)}), total,
                 {{"customer_id", customers[below(2)]}, {"paid_amount", 0}, {"payment_method", "credit"}});
            label += " credit sale";
            break;
        }
        case 2: {  // part of an earlier cash sale comes back
            if (returnable.empty()) continue;
            auto [invoice, item] = returnable.back();
            returnable.pop_back();
            double unit_price = item["unit_price"].get<double>();
            Json back = {{"product_id", item["product_id"]}, {"quantity", 1}, {"unit_price", unit_price},
                         {"total", unit_price}};
            call("create_return", Json::array(),
                 {{"invoice_id", invoice}, {"branch_id", 1}, {"user_id", 1}, {"customer_id", nullptr},
                  {"items", Json::array({back})}, {"total", unit_price}, {"refund_method", "cash"},
                  {"reason", "تالف"}});
            label += " return";
            break;
        }
        case 3: {  // a purchase at a new price moves the average cost of the whole stock
            Json item = {{"product_id", product}, {"quantity", quantity * 3}, {"unit_price", unit}};
            double total = round_money(quantity * 3 * unit);
            call("create_purchase", Json::array(),
                 {{"branch_id", 1}, {"user_id", 1}, {"supplier_id", supplier}, {"items", Json::array({item})},
                  {"total", total}, {"paid_amount", total}, {"payment_method", "cash"}});
            label += " purchase";
            break;
        }
        case 4: {  // a count finds more or less than expected
            double expected = scalar("SELECT stock_qty FROM products WHERE id = ?", Json::array({product})).get<double>();
            Json items = Json::array({{{"product_id", product}, {"expected", expected},
                                       {"actual", std::max(0.0, expected + below(7) - 3)}}});
            call("create_stock_adjustment", Json::array({1, 1, "physical_count", items}));
            label += " adjustment";
            break;
        }
        default: {  // a customer pays part of what they owe
            int64_t payer = customers[below(2)];
            double owed = customer_balance(payer);
            if (owed < 1) continue;
            call("register_customer_mixed_collection", Json::array(),
                 {{"customer_id", payer}, {"user_id", 1}, {"branch_id", 1}, {"cash_amount", round_money(owed / 2)}});
            label += " payment";
            break;
        }
        }
        expect_totals_agree(label);
    }
    // A rebuild from the rows lands where the running totals already are.
    double receivables = kept("receivables");
    double inventory = kept("inventory");
    resync_ledger_watch(conn());
    EXPECT_DOUBLE_EQ(kept("receivables"), receivables);
    EXPECT_DOUBLE_EQ(kept("inventory"), inventory);
}

TEST_F(ControlTotalsTest, WritesFromOutsideTheEngineAreCountedToo) {
    add_customer("سامي");
    int64_t piece = add_product("علبة", "700", {{"stock_qty", 10}, {"cost_price", 0.3}});
    add_product("كرتونة", "701", {{"stock_qty", 2}, {"cost_price", 3.6}, {"pieces_per_unit", 12}, {"linked_product_id", piece}});
    const std::pair<std::string, std::string> edits[] = {
        {"a balance set by hand", "UPDATE customers SET balance = 12.345"},
        {"a customer added with a debt", "INSERT INTO customers (name, balance) VALUES ('x', 0.1)"},
        {"a customer removed", "DELETE FROM customers WHERE name = 'x'"},
        {"stock and cost changed together", "UPDATE products SET stock_qty = 7.5, cost_price = 0.7"},
        {"the carton unlinked from its pieces", "UPDATE products SET linked_product_id = NULL, is_composite = 0"},
        {"the carton linked again",
         "UPDATE products SET linked_product_id = " + std::to_string(piece) + ", is_composite = 1 WHERE barcode = '701'"},
        {"a product removed", "DELETE FROM products WHERE barcode = '700'"},
    };
    conn().exec("PRAGMA foreign_keys=OFF");
    for (const auto& [what, sql] : edits) {
        conn().exec(sql);
        expect_totals_agree(what);
    }
    conn().exec("PRAGMA foreign_keys=ON");
}

}  // namespace
