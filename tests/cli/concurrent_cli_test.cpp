// Several orvessa-cli processes on one store at once: a busy store makes a caller wait, never fail.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "tests/support/temp_dir.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

class ConcurrentCli : public ::testing::Test {
protected:
    void SetUp() override {
        Database db(path());
        db.initialize();
        Actor owner = Actor::local_owner();
        for (const char* name : {"tea", "sugar"})
            products.push_back(db.call(owner, "add_product", Json::array(),
                                       {{"name", name}, {"barcode", nullptr}, {"category_id", nullptr},
                                        {"unit", "piece"}, {"cost_price", 2}, {"sell_price", 5},
                                        {"stock_qty", 1000}})
                                   .get<int64_t>());
        customer = db.call(owner, "add_customer", Json::array({"Regular"}), Json::object()).get<int64_t>();
        stock_gap_before = stock_gaps(db);
    }

    // Per product, the stock minus the sum of its movements: writers may move both, never one alone.
    static Json stock_gaps(Database& db) {
        return db.get_connection().query(
            "SELECT p.id, ROUND(COALESCE(p.stock_qty, 0) - (SELECT TOTAL(m.quantity) FROM inventory_movements m "
            "WHERE m.product_id = p.id), 4) AS gap FROM products p ORDER BY p.id",
            Json::array());
    }

    std::string path() const { return (temp.path() / "shared.db").string(); }

    // One shell line per worker, all started at once; each worker's failures are printed as "FAIL ...".
    CommandResult run_workers(const std::vector<std::string>& worker_loops) {
        std::string script = "cli='" + (build_dir() / "cli" / "orvessa-cli").string() + "'; db='" + path() + "'\n";
        for (const std::string& loop : worker_loops) script += "( " + loop + " ) &\n";
        script += "wait\n";
        std::ofstream(temp.path() / "workers.sh") << script;
        return run_command("bash ./workers.sh", temp.path());
    }

    std::string sale_call(int worker) const {
        Json kwargs = {{"branch_id", 1}, {"user_id", 1}, {"customer_id", worker % 2 ? Json(customer) : Json(nullptr)},
                       {"items", Json::array({{{"product_id", products[0]}, {"quantity", 2}, {"unit_price", 5}},
                                              {{"product_id", products[1]}, {"quantity", 1}, {"unit_price", 5}}})},
                       {"subtotal", 15}, {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0},
                       {"tax_amount", 0}, {"total", 15}, {"paid_amount", 15}, {"payment_method", "cash"}};
        return "\"$cli\" --db \"$db\" call create_invoice '[]' '" + kwargs.dump() + "' >/dev/null || echo FAIL sale";
    }

    // The books after the run: every sale whole, numbers unique, stock equal to its movements, entries balanced.
    void expect_invariants(int64_t sales) {
        Database db(path());
        Connection& c = db.get_connection();
        auto number = [&](const char* sql) { return c.scalar(sql, Json::array())->get<double>(); };
        EXPECT_EQ(number("SELECT COUNT(*) FROM invoices"), sales);
        EXPECT_EQ(number("SELECT COUNT(DISTINCT invoice_number) FROM invoices"), sales);
        EXPECT_EQ(number("SELECT COUNT(*) FROM invoice_items"), 2 * sales);
        EXPECT_EQ(stock_gaps(db), stock_gap_before);
        EXPECT_NEAR(number("SELECT COALESCE(SUM(debit) - SUM(credit), 0) FROM journal_entry_lines"), 0, 0.0001);
        EXPECT_EQ(number("SELECT COUNT(*) FROM (SELECT entry_id FROM journal_entry_lines GROUP BY entry_id "
                         "HAVING ABS(SUM(debit) - SUM(credit)) > 0.0001)"),
                  0);
    }

    TempDir temp;
    std::vector<int64_t> products;
    int64_t customer = 0;
    Json stock_gap_before;
};

TEST_F(ConcurrentCli, ThreeTillsSellingTenEachLoseNothing) {
    std::vector<std::string> tills;
    for (int worker = 0; worker < 3; ++worker) tills.push_back("for i in $(seq 10); do " + sale_call(worker) + "; done");
    CommandResult run = run_workers(tills);
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out << run.err;
    expect_invariants(30);
}

TEST_F(ConcurrentCli, FourWorkersMixingReadsAndWritesAllSucceed) {
    const std::string reads =
        "\"$cli\" --db \"$db\" call get_invoices >/dev/null || echo FAIL read; "
        "\"$cli\" --db \"$db\" call get_all_products >/dev/null || echo FAIL read";
    const std::string stock = "\"$cli\" --db \"$db\" call update_stock '[" + std::to_string(products[1]) +
                              ", 1, \"adjustment\"]' >/dev/null || echo FAIL stock";
    const std::string customer_write =
        "\"$cli\" --db \"$db\" call add_customer '[\"Walk-in $i\"]' >/dev/null || echo FAIL customer";
    std::vector<std::string> workers = {
        "for i in $(seq 10); do " + sale_call(0) + "; done",
        "for i in $(seq 10); do " + reads + "; done",
        "for i in $(seq 10); do " + stock + "; done",
        "for i in $(seq 10); do " + customer_write + "; " + sale_call(1) + "; done",
    };
    CommandResult run = run_workers(workers);
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out << run.err;
    expect_invariants(20);
    Database db(path());
    EXPECT_EQ(db.get_connection().scalar("SELECT COUNT(*) FROM customers", Json::array())->get<int64_t>(), 11);
}

}  // namespace
