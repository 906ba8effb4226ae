// What a sale refuses, what it saves when it is worth nothing, and that a failed step never leaves half a sale.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

class SalesHardeningTest : public StockedSalesTest {
protected:
    double tea_stock() { return scalar("SELECT stock_qty FROM products WHERE id = ?", Json::array({tea})).get<double>(); }
    int64_t count(const std::string& sql) { return scalar(sql).get<int64_t>(); }
};

TEST_F(SalesHardeningTest, BadLinesAndNumbersAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        Json items;
        Json extra;
    };
    const Case cases[] = {
        {"a negative line", Json::array({line(tea, -50, 10)}), Json::object()},
        {"a zero line", Json::array({line(tea, 0, 10)}), Json::object()},
        {"an infinite quantity", Json::array({{{"product_id", tea}, {"quantity", "inf"}, {"unit_price", 10}}}),
         Json::object()},
        {"a rate that overflows the base amount", Json::array({line(tea, 1, 10)}), {{"exchange_rate", 1e308}}},
    };
    for (const Case& c : cases) {
        Json extra = c.extra;
        EXPECT_NE(refusal_code([&] { sale(c.items, 10, extra); }), "") << c.what;
        EXPECT_DOUBLE_EQ(tea_stock(), 50) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'invoice'"), 0) << c.what;
    }
    EXPECT_EQ(refusal_code([&] { sale(Json::array({line(tea, -50, 10)}), 10); }), "invalid_quantity");
}

TEST_F(SalesHardeningTest, ASaleWorthNothingToTheBooksIsSavedWithoutAnEntryAndCountsAsHealthy) {
    int64_t service = add_product("خدمة مجانية", "200", {{"is_service", 1}, {"cost_price", 0}, {"sell_price", 0}});
    Json id = sale(Json::array({line(service, 1, 0)}), 0);
    ASSERT_TRUE(id.is_number_integer());
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'invoice'"), 0);
    EXPECT_EQ(call("get_accounting_integrity_report")["posted_invoices_without_journal"], 0);
}

TEST_F(SalesHardeningTest, AStepThatFailsAfterTheFirstWriteLeavesNoTraceOfTheSale) {
    // The drawer movement is written after the invoice, its lines, the stock and the entry: make it fail.
    conn().exec("CREATE TRIGGER drawer_jammed BEFORE INSERT ON drawer_transactions "
                 "BEGIN SELECT RAISE(ABORT, 'drawer jammed'); END");
    EXPECT_ANY_THROW(sale(Json::array({line(tea, 2, 10)}), 20));
    EXPECT_FALSE(conn().in_transaction());
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_items"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries"), 1);  // the product's opening entry only
    EXPECT_DOUBLE_EQ(tea_stock(), 50);
}

TEST_F(SalesHardeningTest, AFailingHealthCheckIsUndoneAloneAndTheSaleStands) {
    // The live audit shares the sale's transaction: its failure must not take the sale with it.
    conn().exec("CREATE TRIGGER health_jammed BEFORE DELETE ON accounting_audit_queue "
                 "BEGIN SELECT RAISE(ABORT, 'health jammed'); END");
    Json id = sale(Json::array({line(tea, 2, 10)}), 20);
    ASSERT_TRUE(id.is_number_integer());
    EXPECT_DOUBLE_EQ(tea_stock(), 48);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'invoice'"), 1);
    EXPECT_FALSE(conn().in_transaction());
    // Undone to its savepoint: the queue still holds what the failed check had to look at.
    EXPECT_GT(count("SELECT COUNT(*) FROM accounting_audit_queue"), 0);
}

TEST_F(SalesHardeningTest, AMixedCollectionInAnotherCurrencyBooksOneBaseFigureToLedgerAndJournal) {
    int64_t customer = add_customer("Foreign");
    call("register_customer_mixed_collection", Json::array(),
         {{"customer_id", customer}, {"cash_amount", 10.005}, {"currency_code", "USD"}, {"exchange_rate", 3.75},
          {"user_id", 1}, {"branch_id", 1}});
    double ledger = -customer_balance(customer);  // the payment lowers what the customer owes
    double credited = scalar("SELECT TOTAL(l.credit) FROM journal_entry_lines l JOIN journal_entries e "
                             "ON e.id = l.entry_id WHERE e.reference_type = 'customer_collection'")
                          .get<double>();
    EXPECT_DOUBLE_EQ(ledger, credited);
    // The collected amount is rounded once, then converted once.
    EXPECT_NEAR(credited, round_money(round_money(10.005) * 3.75), 0.0001);
}

TEST_F(SalesHardeningTest, UpdatesOfInvoicesThatDoNotExistReportFailure) {
    EXPECT_EQ(call("update_invoice_status", {987654, "cancelled"}), false);
    EXPECT_EQ(call("update_invoice_shipping", {987654, "delivered", false}), false);
    EXPECT_EQ(call("update_invoice_shipping", {987654, "delivered", true}), false);
}

}  // namespace
}  // namespace orvessa::testing
