// What the window does before and after login works on a LAN client: the login screen's reads, a login by
// password and by access code, a sale, and its receipt read in one call.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devices/printing/receipt_invoice.hpp"
#include "store/core/errors.hpp"
#include "tests/net/lan_fixture.hpp"

namespace orvessa::testing {
namespace {

// Forwards to a store and counts the operations called, to see the round trips a screen makes.
class CountingStore : public Store {
public:
    explicit CountingStore(Store& inner) : m_inner(inner) {}
    Json call(const Actor& actor, std::string_view name, const Json& args, const Json& kwargs) override {
        ++calls;
        return m_inner.call(actor, name, args, kwargs);
    }
    std::optional<std::string> get_setting(std::string_view key, std::optional<std::string> fallback) override {
        return m_inner.get_setting(key, std::move(fallback));
    }
    void set_setting(std::string_view key, const std::optional<std::string>& value) override { m_inner.set_setting(key, value); }
    Json execute_query(std::string_view sql, const Json& params) override { return m_inner.execute_query(sql, params); }
    bool is_remote() const override { return m_inner.is_remote(); }
    int calls = 0;

private:
    Store& m_inner;
};

using LanWindowPathsTest = LanTest;

TEST_F(LanWindowPathsTest, AClientLogsInByPasswordAndByCodeSellsAndReadsTheReceiptInOneCall) {
    int64_t tea = call("add_product", Json::array(),
                       {{"name", "شاي"}, {"barcode", "100"}, {"category_id", nullptr}, {"unit", "pc"}, {"cost_price", 5},
                        {"sell_price", 10}, {"stock_qty", 5}})
                      .get<int64_t>();
    std::string code = call("generate_access_code", {"cashier", "till"}).get<std::string>();
    auto remote = approved_client("WS-WINDOW");

    // The login screen and the code bootstrap read before anyone logged in.
    EXPECT_FALSE(remote->call(Actor::anonymous(), "get_all_currencies", Json::array(), Json::object()).empty());
    EXPECT_FALSE(remote->call(Actor::anonymous(), "is_store_empty", Json::array(), Json::object()).get<bool>());
    // The first-run setup belongs to the program that opened the file, never to a client.
    EXPECT_THROW(remote->call(Actor::anonymous(), "complete_first_run_setup", {"taken-over"}, Json::object()), PermissionDenied);

    Json by_code = remote->call(Actor::anonymous(), "verify_login_with_access_code", {code}, Json::object());
    ASSERT_TRUE(by_code.is_object()) << by_code.dump();
    EXPECT_EQ(by_code["role"], "cashier");
    Actor cashier = login(*remote, "till1", "pw-till");

    Json kwargs = {{"branch_id", 1},
                   {"user_id", till_id},
                   {"customer_id", nullptr},
                   {"items", Json::array({{{"product_id", tea}, {"quantity", 2}, {"unit_price", 10}}})},
                   {"subtotal", 20},
                   {"discount_type", nullptr},
                   {"discount_value", 0},
                   {"tax_rate", 0},
                   {"tax_amount", 0},
                   {"total", 20},
                   {"paid_amount", 20},
                   {"payment_method", "cash"}};
    Json invoice = remote->call(cashier, "create_invoice", Json::array(), kwargs);
    ASSERT_TRUE(invoice.is_number_integer()) << invoice.dump();

    CountingStore counted(*remote);
    auto receipt = devices::load_receipt_invoice(counted, cashier, invoice.get<int64_t>());
    ASSERT_TRUE(receipt.has_value());
    EXPECT_EQ(counted.calls, 1);
    EXPECT_EQ(receipt->invoice_number, scalar("SELECT invoice_number FROM invoices WHERE id = ?", {invoice}));
    ASSERT_EQ(receipt->lines.size(), 1u);
    EXPECT_EQ(receipt->lines[0].product_name, "شاي");
    EXPECT_DOUBLE_EQ(receipt->lines[0].total, 20);
    EXPECT_DOUBLE_EQ(receipt->total, 20);
    EXPECT_EQ(receipt->branch_name.has_value(), true);
    EXPECT_FALSE(devices::load_receipt_invoice(counted, cashier, 999999).has_value());
}

}  // namespace
}  // namespace orvessa::testing
