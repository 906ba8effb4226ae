// Receipt and payment vouchers: party ledger, drawer, bank or check, and the entry, for every channel.
#include <gtest/gtest.h>

#include <functional>

#include "store/core/errors.hpp"
#include "tests/store/cash/cash_fixture.hpp"

using namespace orvessa;
using orvessa::testing::CashTest;

namespace {

using Line = std::tuple<std::string, double, double>;

class VoucherTest : public CashTest {
protected:
    void SetUp() override {
        CashTest::SetUp();
        customer = add_customer("سامي");
        supplier = add_supplier("شركة النور");
    }
    Json receipt(double amount, Json extra = Json::object()) {
        Json kwargs = {{"customer_id", customer}, {"amount", amount}, {"user_id", cashier}, {"branch_id", 1}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("create_receipt_voucher", Json::array(), kwargs);
    }
    Json payment(double amount, Json extra = Json::object()) {
        Json kwargs = {{"supplier_id", supplier}, {"amount", amount}, {"user_id", cashier}, {"branch_id", 1}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("create_payment_voucher", Json::array(), kwargs);
    }
    std::vector<Line> lines_of_entry(int64_t entry_id) {
        std::vector<Line> out;
        for (const Json& row : query("SELECT a.code, l.debit, l.credit FROM journal_entry_lines l JOIN accounts a "
                                     "ON a.id = l.account_id WHERE l.entry_id = ? ORDER BY l.id",
                                     Json::array({entry_id})))
            out.emplace_back(row["code"].get<std::string>(), row["debit"].get<double>(), row["credit"].get<double>());
        return out;
    }
    double balance_of(const char* table, int64_t id) {
        return scalar(std::string("SELECT balance FROM ") + table + " WHERE id = ?", Json::array({id})).get<double>();
    }
    int64_t customer = 0;
    int64_t supplier = 0;
};

struct ChannelCase {
    const char* channel;
    bool with_bank_account;
    const char* debited;  // the account the receipt brings the money into
    int drawer_rows;
    int bank_rows;
    int check_rows;
};

class ReceiptChannelTest : public VoucherTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ReceiptChannelTest, EachChannelBringsTheMoneyWhereItBelongs) {
    const ChannelCase& c = GetParam();
    Json extra = {{"payment_channel", c.channel}, {"check_number", "CH-7"}, {"check_bank_name", "بنك فلسطين"}};
    int64_t bank = c.with_bank_account ? add_bank_account("حساب جاري") : 0;
    if (bank) extra["bank_account_id"] = bank;
    Json result = receipt(-200, extra);  // the sign of a voucher's amount is ignored
    EXPECT_DOUBLE_EQ(result["amount"].get<double>(), 200);
    EXPECT_EQ(result["party_name"], "سامي");
    EXPECT_EQ(lines_of_entry(result["journal_entry_id"]), (std::vector<Line>{{c.debited, 200, 0}, {"113", 0, 200}}));
    EXPECT_DOUBLE_EQ(balance_of("customers", customer), -200);
    EXPECT_EQ(count("drawer_transactions"), c.drawer_rows);
    EXPECT_EQ(count("bank_transactions"), c.bank_rows);
    EXPECT_EQ(result["bank_transaction_id"].is_null(), c.bank_rows == 0);
    EXPECT_EQ(count("checks"), c.check_rows);
    if (c.bank_rows) {
        EXPECT_DOUBLE_EQ(scalar("SELECT current_balance FROM bank_accounts WHERE id = ?", Json::array({bank})).get<double>(), 200);
        EXPECT_EQ(result["bank_account_name"], "حساب جاري");
    }
    if (c.check_rows) {
        Json check = query("SELECT * FROM checks")[0];
        EXPECT_EQ(check["type"], "incoming");
        EXPECT_EQ(check["status"], "pending");
        EXPECT_EQ(check["customer_id"].get<int64_t>(), customer);
        EXPECT_EQ(check["drawer_name"], "سامي");
        EXPECT_EQ(check["check_number"], "CH-7");
    }
    Json voucher = call("get_financial_vouchers", Json::array({"RECEIPT "}))[0];
    EXPECT_EQ(voucher["party_name"], "سامي");
    EXPECT_EQ(voucher["journal_entry_number"], result["journal_entry_number"]);
}

INSTANTIATE_TEST_SUITE_P(Channels, ReceiptChannelTest,
                         ::testing::Values(ChannelCase{"cash", false, "111", 1, 0, 0},
                                           ChannelCase{" CARD ", false, "112", 0, 0, 0},
                                           ChannelCase{"bank", true, "1121", 0, 1, 0},
                                           ChannelCase{"check", false, "115", 0, 0, 1}));

TEST_F(VoucherTest, AForeignReceiptPostsTheBaseAmountAndKeepsItsOwnOnTheVoucher) {
    Json result = receipt(100, {{"currency_code", "USD"}, {"exchange_rate", 3.7}});
    EXPECT_DOUBLE_EQ(result["amount_base"].get<double>(), 370);
    EXPECT_EQ(lines_of_entry(result["journal_entry_id"]), (std::vector<Line>{{"111", 370, 0}, {"113", 0, 370}}));
    EXPECT_DOUBLE_EQ(scalar("SELECT amount FROM financial_vouchers").get<double>(), 100);
    EXPECT_DOUBLE_EQ(scalar("SELECT amount FROM customer_transactions").get<double>(), 100);
    EXPECT_DOUBLE_EQ(balance_of("customers", customer), -370);
}

TEST_F(VoucherTest, APaymentByCheckWritesTheOutgoingCheckAndItsEntry) {
    Json result = payment(250, {{"payment_channel", "check"}, {"check_number", "900"}, {"check_bank_name", "بنك القدس"},
                                {"check_due_date", "2026-04-30"}});
    EXPECT_EQ(lines_of_entry(result["journal_entry_id"]), (std::vector<Line>{{"211", 250, 0}, {"213", 0, 250}}));
    Json check = query("SELECT * FROM checks")[0];
    EXPECT_EQ(check["type"], "outgoing");
    EXPECT_EQ(check["payee_name"], "شركة النور");
    EXPECT_EQ(check["due_date"], "2026-04-30");
    EXPECT_EQ(result["check_id"], check["id"]);
    EXPECT_DOUBLE_EQ(balance_of("suppliers", supplier), -250);
    EXPECT_EQ(count("drawer_transactions"), 0);
}

TEST_F(VoucherTest, ACashPaymentTakesTheMoneyOutOfTheDrawer) {
    Json result = payment(80);
    EXPECT_EQ(lines_of_entry(result["journal_entry_id"]), (std::vector<Line>{{"211", 80, 0}, {"111", 0, 80}}));
    Json movement = query("SELECT * FROM drawer_transactions")[0];
    EXPECT_EQ(movement["type"], "expense");
    EXPECT_DOUBLE_EQ(movement["amount"].get<double>(), -80);
    EXPECT_EQ(movement["reference_type"], "payment_voucher");
    EXPECT_EQ(movement["notes"], "سند صرف " + result["voucher_number"].get<std::string>());
}

TEST_F(VoucherTest, NumbersCountPerTypeAndDay) {
    EXPECT_EQ(receipt(10)["voucher_number"], "RCV-20260315-0001");
    EXPECT_EQ(receipt(10)["voucher_number"], "RCV-20260315-0002");
    EXPECT_EQ(payment(10)["voucher_number"], "PAY-20260315-0001");
    EXPECT_EQ(call("generate_voucher_number", Json::array({"Receipt"})), "RCV-20260315-0003");
}

TEST_F(VoucherTest, RefusedVouchersLeaveNothing) {
    struct Case {
        const char* what;
        std::function<Json()> write;
        const char* code;
    };
    std::vector<Case> cases = {
        {"zero receipt", [&] { return receipt(0); }, "invalid_amount"},
        {"zero payment", [&] { return payment(0.00001); }, "invalid_amount"},
        {"unknown customer", [&] { return receipt(5, {{"customer_id", customer + 50}}); }, "party_not_found"},
        {"unknown supplier", [&] { return payment(5, {{"supplier_id", supplier + 50}}); }, "party_not_found"},
        {"check without number", [&] { return receipt(5, {{"payment_channel", "check"}}); }, "check_details_required"},
    };
    for (const Case& c : cases) {
        try {
            c.write();
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), c.code) << c.what;
        }
    }
    conn().execute("DELETE FROM account_mapping WHERE operation_key = 'pos_credit'", Json::array());
    try {
        receipt(5);
        FAIL() << "a receipt without a receivables account was accepted";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "تعذر تحديد حسابات سند القبض (الصندوق/البنك أو الذمم المدينة)");
    }
    for (const char* table : {"financial_vouchers", "customer_transactions", "supplier_transactions",
                              "drawer_transactions", "journal_entries", "checks"})
        EXPECT_EQ(count(table), 0) << table;
}

}  // namespace
