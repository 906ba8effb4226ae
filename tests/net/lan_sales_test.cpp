// Several workstations selling through one server at once: no number clash, stock never oversold.
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <vector>

#include "store/core/errors.hpp"
#include "tests/net/lan_fixture.hpp"

namespace orvessa::testing {
namespace {

// Sells through remote clients and then checks the outcome in the server's own tables, so a wrong
// answer to a client can't hide a wrong write. Each test adds a product with a chosen stock, gets
// its clients approved and logged in, and sends create_invoice with the payload built by sale().
// The concurrent tests do this from threads sharing this process or from separate command-line
// processes, and count invoices, distinct numbers and remaining stock once all sellers have
// finished.
class LanSalesTest : public LanTest {
protected:
    // Builds on the base options, so only io_timeout differs from the other LAN tests.
    net::LanServerOptions server_options() const override {
        net::LanServerOptions options = LanTest::server_options();
        options.io_timeout = std::chrono::seconds(10);
        return options;
    }
    // The sell price is fixed at 10 because sale() charges 10 a unit; changing one without the
    // other would turn plain sales into price or total refusals.
    int64_t add_product(const std::string& name, const std::string& barcode, double stock) {
        return call("add_product", Json::array(),
                    {{"name", name}, {"barcode", barcode}, {"category_id", nullptr}, {"unit", "pc"}, {"cost_price", 5},
                     {"sell_price", 10}, {"stock_qty", stock}})
            .get<int64_t>();
    }
    // A cash sale of one line, paid in full, without discount or tax, so subtotal, total and paid
    // amount are equal: a quantity of 2 gives 20 in all three. The user_id is 1 whichever actor
    // sends it.
    static Json sale(int64_t product, double quantity) {
        double total = 10 * quantity;
        return {{"branch_id", 1},
                {"user_id", 1},
                {"customer_id", nullptr},
                {"items", Json::array({{{"product_id", product}, {"quantity", quantity}, {"unit_price", 10}}})},
                {"subtotal", total},
                {"discount_type", nullptr},
                {"discount_value", 0},
                {"tax_rate", 0},
                {"tax_amount", 0},
                {"total", total},
                {"paid_amount", total},
                {"payment_method", "cash"}};
    }
};

TEST_F(LanSalesTest, ARemoteStoreMakesASaleEndToEnd) {
    int64_t tea = add_product("Tea", "100", 5);
    auto remote = approved_client("WS-SALE");
    Actor boss = login(*remote, "boss", "pw-boss");
    Json found = remote->call(boss, "get_product_by_barcode", {"100"}, Json::object());
    ASSERT_TRUE(found.is_object()) << found.dump();
    EXPECT_EQ(found["id"], tea);
    // The answer is the new invoice's id, passed on unchanged as a parameter of the queries below.
    Json invoice = remote->call(boss, "create_invoice", Json::array(), sale(tea, 2));
    ASSERT_TRUE(invoice.is_number_integer()) << invoice.dump();
    EXPECT_EQ(scalar("SELECT user_id FROM invoices WHERE id = ?", {invoice}), boss_id) << "the session's user sold";
    // 5 in stock less the 2 sold.
    EXPECT_DOUBLE_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", {tea}).get<double>(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'invoice' AND reference_id = ?", {invoice}),
              1);
    // A cashier without a session is refused, and so is the sale: nothing is written.
    EXPECT_THROW(remote->call(Actor::anonymous(), "create_invoice", Json::array(), sale(tea, 1)), PermissionDenied);
    // Still the one invoice from the first sale.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM invoices"), 1);
}

// Over the LAN the store is the authority too: a total that is not its lines is refused, and a cashier may not
// sell below the store's price (an administrator may); nothing is written on a refusal.
TEST_F(LanSalesTest, ARemoteSaleIsHeldToItsLinesAndToTheStorePrices) {
    int64_t tea = add_product("Tea", "100", 5);
    auto remote = approved_client("WS-AUTH");
    Actor boss = login(*remote, "boss", "pw-boss");
    Actor till = login(*remote, "till1", "pw-till");
    // Answers the refusal's code, or "" when the sale went through. An exception that is not a
    // UserError is not caught and fails the test.
    auto code_of = [&](const Actor& actor, const Json& kwargs) -> std::string {
        try {
            remote->call(actor, "create_invoice", Json::array(), kwargs);
            return "";
        } catch (const UserError& error) {
            return error.code();
        }
    };
    // The line still says 2 at 10, which is 20, against a total of 0.01. The administrator sends
    // it, so the refusal can't be put down to a cashier's limits.
    Json tampered = sale(tea, 2);
    tampered["total"] = 0.01;
    tampered["paid_amount"] = 0.01;
    EXPECT_EQ(code_of(boss, tampered), "totals_mismatch");
    // Here the figures agree, 2 at 0.01 making 0.02, so the totals check has nothing to object to
    // and only the price is in question.
    Json cheap = sale(tea, 2);
    cheap["items"][0]["unit_price"] = 0.01;
    for (const char* figure : {"subtotal", "total", "paid_amount"}) cheap[figure] = 0.02;
    // Only the refusal matters here; its code is left open.
    EXPECT_NE(code_of(till, cheap), "");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM invoices"), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", {tea}).get<double>(), 5);
    // The very payload refused to the cashier passes for the administrator, so it was well formed.
    EXPECT_EQ(code_of(boss, cheap), "");
    // And the cashier does sell at the store's price, so the earlier refusal was about the price
    // and not about selling.
    EXPECT_EQ(code_of(till, sale(tea, 1)), "");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM invoices"), 2);
}

TEST_F(LanSalesTest, TwoClientsSellingTheLastUnitAtOnceMakeOneSale) {
    // Repeated because a race may not show in a single run; each round has its own product,
    // barcode and machine ids.
    for (int round = 0; round < 3; ++round) {
        int64_t last = add_product("Last " + std::to_string(round), "L" + std::to_string(round), 1);
        std::vector<std::unique_ptr<net::RemoteDatabase>> clients;
        std::vector<Actor> actors;
        for (int c = 0; c < 2; ++c) {
            // The round is part of the id because a machine id that is already known gets no
            // secret on registering again, and such a client could not sign.
            clients.push_back(approved_client("WS-LAST-" + std::to_string(round) + "-" + std::to_string(c)));
            actors.push_back(login(*clients.back(), "boss", "pw-boss"));
        }
        std::atomic<int> sold{0}, refused{0}, other{0};
        // Sized before the threads start, and each thread writes only its own slot, so no lock is
        // needed.
        std::vector<std::string> messages(2);
        std::atomic<int> ready{0};
        std::vector<std::thread> tills;
        for (int c = 0; c < 2; ++c)
            tills.emplace_back([&, c] {
                // Each thread reports in and spins until both have, so the two sales start as
                // close together as possible.
                ++ready;
                while (ready < 2) std::this_thread::yield();
                // Nothing may leave the thread function, as an uncaught exception there would end
                // the whole process. A UserError counts as a refusal by the store, any other
                // exception as a failure.
                try {
                    clients[c]->call(actors[c], "create_invoice", Json::array(), sale(last, 1));
                    ++sold;
                } catch (const UserError& error) {
                    ++refused;
                    messages[c] = error.what();
                } catch (const std::exception& error) {
                    ++other;
                    messages[c] = error.what();
                }
            });
        // The messages are plain strings, so they may be read only after both threads are joined.
        for (auto& till : tills) till.join();
        EXPECT_EQ(sold.load(), 1) << messages[0] << " | " << messages[1];
        EXPECT_EQ(refused.load(), 1) << "the other till gets a clear stock refusal: " << messages[0] << messages[1];
        EXPECT_EQ(other.load(), 0) << messages[0] << " | " << messages[1];
        // 0 and not -1: the losing sale took nothing from the stock.
        EXPECT_DOUBLE_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", {last}).get<double>(), 0);
    }
    // A number used twice in any round would make the distinct count smaller than the row count.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT invoice_number) FROM invoices"), scalar("SELECT COUNT(*) FROM invoices"));
}

// The same race between separate processes, which share no memory, locks or client objects and
// meet only at the server.
TEST_F(LanSalesTest, TwoClientProcessesSellingTheLastUnitAtOnceMakeOneSale) {
    int64_t last = add_product("Last", "LAST", 1);
    std::string cli = "'" + (build_dir() / "cli" / "orvessa-cli").string() + "' --remote 127.0.0.1:" + std::to_string(port());
    // One data folder per till, so that each process registers as a device of its own.
    auto folder = [&](const std::string& till) { return "--data-dir '" + (temp.path() / till).string() + "'"; };
    for (const char* till : {"till_a", "till_b"}) {
        CommandResult registered = run_command(cli + " " + folder(till) + " register", temp.path());
        ASSERT_EQ(registered.status, 0) << registered.err;
        // The machine id is made on the client's side, so it is read from what the register
        // command prints.
        set_status(Json::parse(registered.out)["machine_id"].get<std::string>(), "approved");
    }
    // A subshell that keeps the output, the errors and the exit code in files named after the
    // till. The code has to be saved there because a plain `wait` doesn't report how the
    // background jobs ended.
    auto sell = [&](const std::string& till) {
        return "(ORVESSA_PASSWORD=pw-boss " + cli + " " + folder(till) + " --as boss call create_invoice '[]' '" +
               sale(last, 1).dump() + "' > '" + (temp.path() / till).string() + ".out' 2> '" +
               (temp.path() / till).string() + ".err'; echo $? > '" + (temp.path() / till).string() + ".rc')";
    };
    CommandResult both = run_command("{ " + sell("till_a") + " & " + sell("till_b") + " & wait; }", temp.path());
    // Says only that the shell ran through; whether each sale succeeded is in the .rc files.
    ASSERT_EQ(both.status, 0) << both.err;
    auto read = [&](const std::string& file) {
        CommandResult cat = run_command("cat " + file, temp.path());
        return cat.out;
    };
    // Either till may win, so the order is left out. A multiset keeps duplicates, so two successes
    // would not pass for one; the newline comes from echo.
    std::multiset<std::string> codes = {read("till_a.rc"), read("till_b.rc")};
    EXPECT_EQ(codes, (std::multiset<std::string>{"0\n", "1\n"})) << read("till_a.err") << read("till_b.err");
    std::string refusal = read("till_a.rc") == "1\n" ? read("till_a.err") : read("till_b.err");
    // The loser must be turned down for the stock, not because the database was locked by the
    // other sale.
    EXPECT_EQ(refusal.find("busy"), std::string::npos) << refusal;
    EXPECT_FALSE(refusal.empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM invoices"), 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", {last}).get<double>(), 0);
}

// Contention without scarcity: 100 sales against a stock of 1000, so no sale has a reason to be
// refused and any failure comes from selling at the same time.
TEST_F(LanSalesTest, FourClientsTimesTwentyFiveSalesAllSucceed) {
    int64_t tea = add_product("Tea", "100", 1000);
    constexpr int kClients = 4, kSales = 25;
    std::vector<std::unique_ptr<net::RemoteDatabase>> clients;
    std::vector<Actor> actors;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(approved_client("WS-TILL-" + std::to_string(c)));
        actors.push_back(login(*clients.back(), "boss", "pw-boss"));
    }
    std::atomic<int> sold{0};
    std::vector<std::string> failures(kClients);
    std::vector<std::thread> tills;
    for (int c = 0; c < kClients; ++c)
        tills.emplace_back([&, c] {
            for (int s = 0; s < kSales; ++s) {
                // A failed sale doesn't stop the till: the loop goes on, the total falls short,
                // and the last message is kept for the report.
                try {
                    clients[c]->call(actors[c], "create_invoice", Json::array(), sale(tea, 1));
                    ++sold;
                } catch (const std::exception& error) {
                    failures[c] = error.what();
                }
            }
        });
    for (auto& till : tills) till.join();
    EXPECT_EQ(sold.load(), kClients * kSales) << failures[0] << failures[1] << failures[2] << failures[3];
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM invoices"), kClients * kSales);
    // 100 distinct numbers for 100 invoices, so no two tills were given the same one.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT invoice_number) FROM invoices"), kClients * kSales);
    // 900 left: an update lost between two concurrent sales would leave more.
    EXPECT_DOUBLE_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", {tea}).get<double>(), 1000 - kClients * kSales);
}

}  // namespace
}  // namespace orvessa::testing
