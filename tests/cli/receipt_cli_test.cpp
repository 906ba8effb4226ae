// orvessa-cli receipt-bytes and print-receipt: the stream of a real invoice, and a reprint to a device path.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.hpp"

using namespace orvessa::testing;

namespace {

struct ReceiptCli {
    TempDir temp;
    std::string db = (temp.path() / "x.db").string();
    CommandResult run(const std::string& arguments) {
        return run_command("'" + (build_dir() / "cli" / "orvessa-cli").string() + "' --db '" + db + "' " + arguments,
                           temp.path());
    }
    // One cash sale of a stocked product; returns the invoice id.
    std::string sale() {
        EXPECT_EQ(run("init").status, 0);
        CommandResult product = run(
            "call add_product '[]' '{\"name\": \"tea\", \"barcode\": \"100\", \"category_id\": null, \"unit\": \"pc\", "
            "\"cost_price\": 5, \"sell_price\": 10, \"stock_qty\": 5}'");
        EXPECT_EQ(product.status, 0) << product.err;
        const std::string product_id = product.out.substr(0, product.out.size() - 1);
        CommandResult invoice = run(
            "call create_invoice '[]' '{\"branch_id\": 1, \"user_id\": 1, \"customer_id\": null, \"items\": [{\"product_id\": " +
            product_id +
            ", \"quantity\": 2, \"unit_price\": 10}], \"subtotal\": 20, \"discount_type\": null, \"discount_value\": 0, "
            "\"tax_rate\": 0, \"tax_amount\": 0, \"total\": 20, \"paid_amount\": 20, \"payment_method\": \"cash\"}'");
        EXPECT_EQ(invoice.status, 0) << invoice.err;
        return invoice.out.substr(0, invoice.out.size() - 1);
    }
};

TEST(ReceiptCli, ReceiptBytesAndAReprintToADeviceGiveTheSameStream) {
    ReceiptCli cli;
    const std::string id = cli.sale();
    const CommandResult bytes = cli.run("receipt-bytes " + id);
    ASSERT_EQ(bytes.status, 0) << bytes.err;
    EXPECT_EQ(bytes.out.substr(0, 5), "\x1b@\x1b\x61\x02");
    EXPECT_EQ(bytes.out.substr(bytes.out.size() - 3), "\x1dV\x01");
    EXPECT_NE(bytes.out.find("2 x 10.00 = 20.00\n"), std::string::npos);

    const auto device = cli.temp.path() / "lp0";
    cli.run("call set_setting '[\"drawer_kick_enabled\", \"0\"]'");
    const CommandResult printed = cli.run("print-receipt " + id + " --printer '" + device.string() + "'");
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(nlohmann::json::parse(printed.out)["printed_raw"], true);
    std::ifstream in(device, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes.out);

}

TEST(ReceiptCli, UnknownInvoiceOrBadArgumentsAreRefused) {
    ReceiptCli cli;
    ASSERT_EQ(cli.run("init").status, 0);
    EXPECT_EQ(cli.run("receipt-bytes 999").status, 1);
    for (const char* arguments : {"receipt-bytes", "receipt-bytes x", "print-receipt 1 --printer", "print-receipt 0"})
        EXPECT_EQ(cli.run(arguments).status, 2) << arguments;
}

}  // namespace
