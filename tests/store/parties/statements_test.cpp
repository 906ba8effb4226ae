// Statements of customers, suppliers and ledger accounts: opening, running and closing balances in base currency.
#include <gtest/gtest.h>

#include "store/accounting/accounts.hpp"
#include "store/accounting/journal.hpp"
#include "store/core/errors.hpp"
#include "tests/store/parties/party_fixture.hpp"

using namespace orvessa;
using orvessa::testing::PartyTest;

namespace {

// Builds ledgers of known dates and amounts, asks for statements over a period or the whole
// history, and checks the opening, running and closing figures. The fixture moves the test clock
// before it adds each of three customer lines, so two fall in February and one in March. Lines
// before the period are summed into the opening balance and lines inside it become rows. Party
// statements must close on the stored balance, which ties the report to the code that keeps that
// balance. Supplier and account tests build their own data on the plain party fixture.
class StatementTest : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        id = customer("Statement customer");
        // customer_line is given no date, so the line takes the clock's; moving the clock first is
        // what places it in its month.
        at("2026-02-10 09:00:00");
        customer_line(id, "debt", 100);
        at("2026-02-20 09:00:00");
        // The payment is larger than the debt of 100, so the balance falls to -5 and the tests
        // cover a negative running balance.
        customer_line(id, "payment", 30, "USD", 3.5, "دفعة");  // 105.00 in base currency
        at("2026-03-05 09:00:00");
        customer_line(id, "sale", 50);
    }
    int64_t id = 0;
};

TEST_F(StatementTest, AStatementFromTheFirstOpensWithEverythingBeforeAndClosesOnTheStoredBalance) {
    // Both February lines lie before the first of March, so they count only in the opening balance
    // and the sale is the single row.
    Json statement = call("get_customer_statement_report", Json::array({id, "2026-03-01", "2026-03-31"}));
    EXPECT_EQ(statement["party_type"], "customer");
    EXPECT_EQ(statement["party"]["name"], "Statement customer");
    EXPECT_DOUBLE_EQ(statement["opening_balance"].get<double>(), 100 - 105);
    ASSERT_EQ(statement["rows"].size(), 1u);
    EXPECT_DOUBLE_EQ(statement["rows"][0]["running_balance"].get<double>(), -5 + 50);
    EXPECT_DOUBLE_EQ(statement["closing_balance"].get<double>(), customer_balance(id));
}

TEST_F(StatementTest, RowsCarryBaseAmountsOnTheirSideWithDashesForMissingReferences) {
    // Without dates nothing lies before the period: the opening is 0 and the three lines are rows,
    // oldest first.
    Json statement = call("get_customer_statement_report", Json::array({id}));
    EXPECT_DOUBLE_EQ(statement["opening_balance"].get<double>(), 0);
    const Json& rows = statement["rows"];
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]["date"], "2026-02-20");
    EXPECT_EQ(rows[1]["reference_type"], "-");
    EXPECT_EQ(rows[1]["reference_id"], "-");
    EXPECT_EQ(rows[1]["description"], "دفعة");
    EXPECT_EQ(rows[0]["description"], "debt");  // no notes: the type
    EXPECT_DOUBLE_EQ(rows[1]["credit"].get<double>(), 105);
    EXPECT_DOUBLE_EQ(rows[1]["debit"].get<double>(), 0);
    EXPECT_EQ(rows[1]["currency_code"], "USD");
    EXPECT_DOUBLE_EQ(rows[1]["running_balance"].get<double>(), -5);
    // Debits are 100 + 50 = 150 and the one credit is 105, so the statement closes at 45.
    EXPECT_DOUBLE_EQ(statement["total_debit"].get<double>(), 150);
    EXPECT_DOUBLE_EQ(statement["total_credit"].get<double>(), 105);
    EXPECT_DOUBLE_EQ(statement["closing_balance"].get<double>(), customer_balance(id));
}

TEST_F(StatementTest, UnknownPartiesAndAccountsAreRefusedWithTheirMessages) {
    // Returns the refusal's text, or an empty string when nothing was thrown, so a call that
    // wrongly succeeds fails the comparison below.
    auto message = [&](const std::string& operation) {
        try {
            call(operation, Json::array({4242}));
        } catch (const UserError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(message("get_customer_statement_report"), "العميل غير موجود");
    EXPECT_EQ(message("get_supplier_statement_report"), "المورد غير موجود");
    EXPECT_EQ(message("get_account_statement_report"), "الحساب غير موجود");
}

TEST_F(PartyTest, SupplierStatementUsesTheSupplierDirection) {
    int64_t id = supplier("Mill");
    call("add_supplier_transaction", Json::array({id, "purchase", 300}));
    call("add_supplier_transaction", Json::array({id, "payment", 120}));
    Json statement = call("get_supplier_statement_report", Json::array({id}));
    // A supplier's purchase must stand in debit and a payment in credit, the sides a customer's
    // sale and payment take above.
    EXPECT_DOUBLE_EQ(statement["rows"][0]["debit"].get<double>(), 300);
    EXPECT_DOUBLE_EQ(statement["rows"][1]["credit"].get<double>(), 120);
    EXPECT_DOUBLE_EQ(statement["closing_balance"].get<double>(), supplier_balance(id));
}

TEST_F(PartyTest, AccountStatementOpensWithTheOpeningBalanceAndEarlierLines) {
    // The lookups are dereferenced at once, so accounts 111 and 31 must exist before the test
    // begins.
    auto cash = *get_account_by_code(*db, "111");
    auto other = *get_account_by_code(*db, "31");
    conn().execute("UPDATE accounts SET opening_balance = 10 WHERE id = ?", Json::array({cash["id"]}));
    // Posts one balanced entry: the amount is a debit on the first account and an equal credit on
    // the second. Only the first line carries the given text.
    auto post = [&](const std::string& date, double amount, const std::string& line_text) {
        JournalEntryRequest request;
        request.entry_date = date;
        request.description = "قيد " + date;
        request.lines = {{cash["id"].get<int64_t>(), amount, 0, line_text},
                         {other["id"].get<int64_t>(), 0, amount, ""}};
        return create_journal_entry(*db, request);
    };
    post("2026-01-05", 40, "");
    // The third decimal is deliberate input; the closing check below adds the row's own debit, so
    // it does not fix how the amount is rounded.
    PostedEntry in_period = post("2026-02-03", 25.555, "بيان السطر");

    Json statement = call("get_account_statement_report", Json::array({cash["id"], "2026-02-01", "2026-02-28"}));
    EXPECT_EQ(statement["party_type"], "account");
    // The account's own opening of 10 plus the January debit of 40, which lies before the period,
    // gives 50.
    EXPECT_DOUBLE_EQ(statement["opening_balance"].get<double>(), 50);
    ASSERT_EQ(statement["rows"].size(), 1u);
    const Json& row = statement["rows"][0];
    EXPECT_EQ(row["reference_type"], "journal_entry");
    // An account row refers to its entry by the entry's number, as returned when it was posted.
    EXPECT_EQ(row["reference_id"], in_period.number);
    EXPECT_EQ(row["description"], "بيان السطر");
    EXPECT_EQ(row["date"], "2026-02-03");
    EXPECT_DOUBLE_EQ(statement["closing_balance"].get<double>(), 50 + row["debit"].get<double>());

    Json whole = call("get_account_statement_report", Json::array({cash["id"]}));
    EXPECT_EQ(whole["rows"][0]["description"], "قيد 2026-01-05");  // no line text: the entry's
}

}  // namespace
