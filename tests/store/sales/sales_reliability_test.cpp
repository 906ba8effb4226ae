// Sales across processes: a till killed at random moments loses nothing half-written, and two tills
// selling the last unit at once get exactly one sale and one insufficient-stock refusal.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "tests/store/sales/sales_fixture.hpp"
#include "tests/support/process_race.hpp"

namespace orvessa::testing {
namespace {

// Runs sales in child processes against the same database file as the test, to see what survives a
// kill and who wins a race for one unit. In the kill test a child sells without pause and reports
// each finished sale through a pipe; the parent kills it, counts the reports and compares them
// with the invoices stored. In the race two tills send the same sale and their outcomes are
// compared. The parent closes its connection before the children start, and checks the books again
// once they are done.
class SalesReliabilityTest : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        // Stock far beyond what the rounds can sell, because a sale refused for lack of stock
        // would end the child and fail the test.
        tea = add_product("شاي", "100", {{"stock_qty", 1000000}, {"cost_price", 3}});
        sugar = add_product("سكر", "101", {{"stock_qty", 1000000}, {"cost_price", 2.5}});
        wrapping = add_product("تغليف", "102", {{"is_service", 1}});
        customer = add_customer("زبون دائم");
    }
    // The variant changes the quantity of tea and alternates cash and credit. Variant 1 sells 2
    // teas, 2 sugars and a wrapping for 20 + 9 + 1 = 30 on credit with 5 paid, leaving 25 owed.
    Json sale_kwargs(int variant) const {
        Json items = Json::array({line(tea, 1 + variant % 3, 10), line(sugar, 2, 4.5), line(wrapping, 1, 1)});
        double total = (1 + variant % 3) * 10 + 9 + 1;
        bool credit = variant % 2 == 1;
        return {{"branch_id", 1},
                {"user_id", 1},
                {"customer_id", variant % 4 == 3 ? Json(nullptr) : Json(customer)},
                {"items", items},
                {"subtotal", total},
                {"discount_type", nullptr},
                {"discount_value", 0},
                {"tax_rate", 0},
                {"tax_amount", 0},
                {"total", total},
                {"paid_amount", credit ? 5.0 : total},
                {"payment_method", credit ? "credit" : "cash"}};
    }
    // A child till on its own connection: reports 'r' once ready and 's' after every sale returned; never returns.
    [[noreturn]] void sell_forever(const std::string& path, int report) {
        Database till(path);
        // Opened before the ready byte is sent, so the parent's random delay is spent on sales and
        // not on opening the file.
        till.get_connection();
        (void)!write(report, "r", 1);
        for (int variant = 0;; ++variant) {
            try {
                // The report follows only after this call has returned. A kill between the two
                // leaves a stored sale that was never reported, which the parent allows for.
                till.call(Actor::local_owner(), "create_invoice", Json::array(), sale_kwargs(variant));
            } catch (...) {
                // Leaves at once, without returning into the test framework copied by the fork.
                // The parent sees a normal exit instead of a death by signal.
                _exit(3);  // any refusal here is a fault the parent reports
            }
            (void)!write(report, "s", 1);
        }
    }
    int64_t tea = 0, sugar = 0, wrapping = 0, customer = 0;
};

TEST_F(SalesReliabilityTest, TillKilledAtRandomMomentsLeavesOnlyWholeSales) {
    const std::string path = db->db_path();
    // Taken after SetUp has added the products and before the first sale; all rounds are measured
    // against it.
    const auto baseline = stock_baseline(*db);
    // A fixed seed gives the same series of delays in every run, though the point each kill hits
    // still depends on timing.
    std::mt19937 random(20260315);
    std::uniform_int_distribution<int> delay_ms(0, 100);
    int64_t stored = 0;
    for (int kill_number = 0; kill_number < 60; ++kill_number) {
        db->close_connection();  // nothing of the parent's connection crosses the fork
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            sell_forever(path, report[1]);
        }
        // The parent must give up its copy of the writing end, or the read loop below would never
        // see the end of the pipe and would hang.
        close(report[1]);
        char ready = 0;
        // Blocks until the child is ready. If the child dies first, the read returns 0 and the
        // test stops here.
        ASSERT_EQ(read(report[0], &ready, 1), 1);
        int64_t acknowledged = 0;
        // Every fourth round first waits for a finished sale, so sales commit however slow the machine is.
        if (kill_number % 4 == 3) {
            char sold = 0;
            ASSERT_EQ(read(report[0], &sold, 1), 1) << "the till stopped before its first sale";
            // This byte has been taken out of the pipe, so it is counted here and the loop below
            // adds only the rest.
            acknowledged = 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        char buffer[256];
        // Bytes written before the kill stay readable after the child is gone. The ready byte was
        // already taken, so each one left stands for one sale.
        for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) acknowledged += n;
        close(report[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the till stopped by itself at kill " << kill_number << " (status "
                                         << status << ")";
        expect_sales_invariants(*db, baseline);
        int64_t now = count("SELECT COUNT(*) FROM invoices");
        // With 40 stored before and 7 reported, 47 or 48 invoices are right: the extra one is a
        // sale committed just before its report could be written.
        EXPECT_GE(now, stored + acknowledged) << "a sale the till had finished is missing after kill " << kill_number;
        EXPECT_LE(now, stored + acknowledged + 1) << "more sales than the till could have made";
        // Takes over the actual count, so an unreported sale is not counted again in the next
        // round.
        stored = now;
        if (HasFailure()) break;
    }
    EXPECT_GT(stored, 0) << "no sale ever committed: the kills came too early to test anything";
}

TEST_F(SalesReliabilityTest, TwoTillsSellingTheLastUnitGetOneSaleAndOneRefusal) {
    const std::string path = db->db_path();
    int64_t last = add_product("آخر قطعة", "200", {{"cost_price", 1}});
    Json kwargs = sale_kwargs(0);
    kwargs["items"] = Json::array({line(last, 1, 10)});
    kwargs["total"] = kwargs["subtotal"] = kwargs["paid_amount"] = 10;
    for (int round = 0; round < 25; ++round) {
        // Brings the one unit back for each round; the check for 0 at the end of the round ensures
        // that the next starts from an empty shelf.
        call("update_stock", Json::array({last, 1, "adjustment", nullptr, 1, nullptr, 1, ""}));
        db->close_connection();
        std::vector<std::string> outcomes = race_in_processes(path, 2, [&](Database& till) {
            till.call(Actor::local_owner(), "create_invoice", Json::array(), kwargs);
        });
        ASSERT_EQ(outcomes.size(), 2u);
        // Two successes would mean the unit was sold twice, none that the tills blocked each
        // other; both fail.
        int sold = (outcomes[0] == "ok") + (outcomes[1] == "ok");
        ASSERT_EQ(sold, 1) << "round " << round << ": " << outcomes[0] << " | " << outcomes[1];
        const std::string& refused = outcomes[0] == "ok" ? outcomes[1] : outcomes[0];
        ASSERT_EQ(refused.rfind("error:مخزون غير كافٍ للصنف 'آخر قطعة'", 0), 0u) << "round " << round << ": " << refused;
        EXPECT_DOUBLE_EQ(branch_qty(last, 1), 0);
    }
    // One sale per round makes 25, and counting distinct numbers also shows that no two tills gave
    // out the same invoice number.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT invoice_number) FROM invoices"), 25);
    expect_sales_invariants(*db, {});
}

}  // namespace
}  // namespace orvessa::testing
