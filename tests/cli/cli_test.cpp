// orvessa-cli as a script uses it: exit codes, JSON results and messages.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.hpp"

using namespace orvessa::testing;

namespace {

struct Cli {
    TempDir temp;
    std::string db = (temp.path() / "x.db").string();
    CommandResult run(const std::string& arguments) {
        return run_command("'" + (build_dir() / "cli" / "orvessa-cli").string() + "' --db '" + db + "' " + arguments,
                           temp.path());
    }
};

}  // namespace

TEST(Cli, InitThenCallPrintsTheJsonResult) {
    Cli cli;
    ASSERT_EQ(cli.run("init").status, 0);
    auto result = cli.run("call get_setting '[\"missing\", \"d\"]'");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "\"d\"\n");
    EXPECT_EQ(cli.run("call set_setting '[]' '{\"key\": \"k\", \"value\": \"v\"}'").status, 0);
    EXPECT_EQ(cli.run("call get_setting '[\"k\"]'").out, "\"v\"\n");
}

TEST(Cli, BadCallsGiveAClearMessageAndANonZeroExit) {
    Cli cli;
    ASSERT_EQ(cli.run("init").status, 0);
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"call no_such_op", 2, "unknown operation: no_such_op"},
             {"call get_setting '[\"a\"'", 2, "ARGS_JSON is not valid JSON"},
             {"call get_setting '[]'", 2, "missing the argument 'key'"},
             {"call get_setting '[1]' '[]'", 2, "KWARGS_JSON must be a JSON object"},
             {"frobnicate", 2, "unknown command"},
             {"", 2, "usage:"},
         }) {
        auto result = cli.run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << ": " << result.err;
    }
}

TEST(Cli, OpsListsParametersWithDefaultsAndBackupWritesACopy) {
    Cli cli;
    auto ops = cli.run("ops");
    EXPECT_NE(ops.out.find("get_setting(key, default=null)"), std::string::npos);
    ASSERT_EQ(cli.run("init").status, 0);
    auto backup = cli.run("backup --to '" + (cli.temp.path() / "copies").string() + "'");
    EXPECT_EQ(backup.status, 0) << backup.err;
    EXPECT_TRUE(std::filesystem::exists(backup.out.substr(0, backup.out.size() - 1)));
}

TEST(Cli, DemoSeedFillsANewStoreOnceAndTellsHowToLogInAndWhatToScan) {
    Cli cli;
    auto seeded = cli.run("demo-seed");
    ASSERT_EQ(seeded.status, 0) << seeded.err;
    EXPECT_NE(seeded.out.find("admin or cashier, password: demo"), std::string::npos) << seeded.out;
    auto at = seeded.out.find("scan ");
    ASSERT_NE(at, std::string::npos);
    std::string barcode = seeded.out.substr(at + 5, 13);
    auto product = cli.run("call get_product_by_barcode '[\"" + barcode + "\"]'");
    EXPECT_EQ(product.status, 0) << product.err;
    EXPECT_NE(product.out.find("\"barcode\":\"" + barcode + "\""), std::string::npos) << product.out;
    auto again = cli.run("demo-seed");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("store_not_empty"), std::string::npos) << again.err;
}

TEST(Cli, ASaleWhoseTotalIsNotItsLinesIsRefusedAndWritesNothing) {
    Cli cli;
    ASSERT_EQ(cli.run("init").status, 0);
    ASSERT_EQ(cli.run("call add_product '[\"tea\", \"100\", null, \"piece\", 5, 10, 5]'").status, 0);
    auto sale = [&](double total) {
        return cli.run("call create_invoice '[]' '{\"branch_id\": 1, \"user_id\": 1, \"customer_id\": null, \"items\": "
                       "[{\"product_id\": 1, \"quantity\": 2, \"unit_price\": 10}], \"subtotal\": 20, \"discount_type\": "
                       "null, \"discount_value\": 0, \"tax_rate\": 0, \"tax_amount\": 0, \"total\": " +
                       std::to_string(total) + ", \"paid_amount\": " + std::to_string(total) +
                       ", \"payment_method\": \"cash\"}'");
    };
    auto tampered = sale(0.01);
    EXPECT_NE(tampered.status, 0);
    EXPECT_NE(tampered.err.find("totals_mismatch"), std::string::npos) << tampered.err;
    EXPECT_NE(tampered.err.find("0.01"), std::string::npos) << tampered.err;
    EXPECT_NE(tampered.err.find("20"), std::string::npos) << tampered.err;
    EXPECT_EQ(cli.run("call get_invoice_by_id '[1]'").out, "null\n");
    EXPECT_EQ(sale(20).status, 0);
}

TEST(Cli, RestoreNeedsYesRefusesNonStoresAndBringsBackTheBackup) {
    Cli cli;
    ASSERT_EQ(cli.run("init").status, 0);
    ASSERT_EQ(cli.run("call set_setting '[\"store_name\", \"before\"]'").status, 0);
    auto backup = cli.run("backup --to '" + (cli.temp.path() / "copies").string() + "'");
    ASSERT_EQ(backup.status, 0) << backup.err;
    const std::string file = backup.out.substr(0, backup.out.size() - 1);
    ASSERT_EQ(cli.run("call set_setting '[\"store_name\", \"after\"]'").status, 0);

    EXPECT_EQ(cli.run("restore '" + file + "'").status, 2);
    const auto text = cli.temp.path() / "notes.txt";
    { std::ofstream(text) << "not a store"; }
    auto refused = cli.run("restore '" + text.string() + "' --yes");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("not_a_store_backup"), std::string::npos) << refused.err;
    EXPECT_EQ(cli.run("call get_setting '[\"store_name\"]'").out, "\"after\"\n");

    auto restored = cli.run("restore '" + file + "' --yes");
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_NE(restored.out.find("safety copy: "), std::string::npos);
    EXPECT_EQ(cli.run("call get_setting '[\"store_name\"]'").out, "\"before\"\n");
}
