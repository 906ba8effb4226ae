// Ledger, tax summary, income statement and balance sheet: worked examples, and agreement with a recomputation
// from the journal lines on a store with a random mix of sales, returns, purchases and manual entries.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "store/accounting/statements.hpp"
#include "store/core/errors.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"
#include "tests/store/sales/sales_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

using StatementsTest = AccountingTest;

// Calls the accounting statements by name and checks their figures, which num reads from the JSON
// as doubles. Most tests post a few entries whose results can be worked out by hand. The agreement
// test instead fills a store with a seeded mix of documents and recomputes each figure in SQL from
// the journal lines, so a shared mistake in the statement code would show. The last test checks
// that a cashier is refused.
double num(const Json& value) { return value.get<double>(); }

TEST_F(StatementsTest, BalanceSheetOfCapitalASaleAndAnExpense) {
    post({line("111", 500, 0), line("31", 0, 500)}, "2026-01-02");
    post({line("111", 1000, 0), line("41", 0, 1000)}, "2026-01-10");
    post({line("52", 600, 0), line("111", 0, 600)}, "2026-01-20");
    post({line("111", 5, 0), line("41", 0, 5)}, "2026-02-01");  // after the date asked for
    Json sheet = call("get_balance_sheet", Json::array({"2026-01-31"}));
    // Cash is 500 + 1000 - 600 = 900. Profit not yet closed appears as retained earnings of 1000 -
    // 600 = 400, which with the capital of 500 makes the other side 900 as well.
    EXPECT_DOUBLE_EQ(num(sheet["total_assets"]), 900);
    EXPECT_DOUBLE_EQ(num(sheet["total_equity"]), 500);
    EXPECT_DOUBLE_EQ(num(sheet["retained_earnings"]), 400);
    EXPECT_DOUBLE_EQ(num(sheet["total_liabilities_and_equity"]), 900);
    ASSERT_EQ(sheet["assets"].size(), 1u);
    EXPECT_EQ(sheet["assets"][0]["code"], "111");
    EXPECT_TRUE(sheet["liabilities"].empty());  // zero balances are not listed

    Json income = call("get_income_statement", Json::array({"2026-01-01", "2026-01-31"}));
    EXPECT_DOUBLE_EQ(num(income["revenue"]), 1000);
    EXPECT_DOUBLE_EQ(num(income["operating_expenses"]), 600);
    EXPECT_DOUBLE_EQ(num(income["net_profit"]), 400);
}

TEST_F(StatementsTest, CostOfGoodsIsTheMappedAccountElseTheCodes511) {
    // The new account sits under 51, and its code begins with 511. That lets the two ways of
    // finding the cost of goods give different answers.
    int64_t sub_cogs = call("add_account", Json::array({"5111", "تكلفة فرعية", "expense", account("51")})).get<int64_t>();
    (void)sub_cogs;
    post({line("113", 300, 0), line("41", 0, 300)});
    post({line("51", 100, 0), line("5111", 20, 0), line("52", 30, 0), line("114", 0, 150)});
    Json mapped_cogs = call("get_income_statement");
    // Only the mapped account itself counts, not its child: the 20 on 5111 joins the 30 on 52 as
    // operating expenses. Gross profit is 300 - 100 = 200.
    EXPECT_DOUBLE_EQ(num(mapped_cogs["cost_of_goods_sold"]), 100);
    EXPECT_DOUBLE_EQ(num(mapped_cogs["operating_expenses"]), 50);
    EXPECT_DOUBLE_EQ(num(mapped_cogs["gross_profit"]), 200);

    unmap("pos_cogs");
    Json by_code = call("get_income_statement");
    EXPECT_DOUBLE_EQ(num(by_code["cost_of_goods_sold"]), 20);  // only codes beginning with 511
    // 51 does not begin with 511, so its 100 moves to operating expenses: 100 + 30 = 130. Net
    // profit is 150 under both rules, as only the split changes.
    EXPECT_DOUBLE_EQ(num(by_code["operating_expenses"]), 130);
    EXPECT_DOUBLE_EQ(num(by_code["net_profit"]), 150);
}

TEST_F(StatementsTest, LedgerOrderAndBoundsOnTheCalendarDate) {
    // Entries are posted out of date order, so the ledger has to sort them. This one carries a
    // time: compared as plain text it is greater than 2026-03-31 and would drop out of the period.
    post({line("111", 40, 0, "ثالث"), line("41", 0, 40)}, "2026-03-31 18:45");
    post({line("111", 10, 0, "أول"), line("41", 0, 10)}, "2026-03-01");
    post({line("111", 0, 5, "ثان"), line("52", 5, 0)}, "2026-03-15");
    post({line("111", 99, 0), line("41", 0, 99)}, "2026-02-28");
    post({line("111", 77, 0), line("41", 0, 77)}, "2026-04-01");
    // Two lines of one entry on the same account stay in the order they were written.
    post({line("111", 50, 0, "رابع"), line("111", 1, 0, "خامس"), line("41", 0, 51)}, "2026-04-02");
    Json rows = call("get_general_ledger", Json::array({account("111"), "2026-03-01", "2026-03-31"}));
    // The entries of 28 February and 1 April lie one day outside each bound and must be missing.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["line_desc"], "أول");
    EXPECT_EQ(rows[1]["line_desc"], "ثان");
    EXPECT_DOUBLE_EQ(num(rows[1]["credit"]), 5);
    // An entry later on the last day still belongs to the period, as it does in the trial balance.
    EXPECT_EQ(rows[2]["line_desc"], "ثالث");
    Json all = call("get_general_ledger", Json::array({account("111")}));
    // Without dates there are no bounds: five entries give one line each and the last gives two,
    // so its lines hold positions 5 and 6.
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[5]["line_desc"], "رابع");
    EXPECT_EQ(all[6]["line_desc"], "خامس");
    EXPECT_TRUE(call("get_general_ledger", Json::array({account("53")})).empty());
}

TEST_F(StatementsTest, TaxSummaryFromInvoicesAndTheMappedTaxAccount) {
    conn().exec("INSERT INTO invoices (invoice_number, invoice_type, status, is_posted, tax_amount, total, created_at) VALUES "
                "('A', 'sale', 'completed', 1, 15, 115, '2026-03-10 10:00:00'),"
                "('B', 'sale', 'completed', 0, 7, 107, '2026-03-10 10:00:00'),"
                "('C', 'sale', 'completed', 1, 3, 103, '2026-02-28 22:30:00')");  // 1 March locally
    post({line("111", 115, 0), line("41", 0, 100), line("212", 0, 15)}, "2026-03-10");
    post({line("212", 4, 0), line("111", 0, 4)}, "2026-03-20");
    post({line("111", 9, 0), line("212", 0, 9)}, "2026-04-02");
    Json tax = call("get_period_tax_summary", Json::array({"2026-03-01", "2026-03-31"}));
    // Sales tax comes from the invoices: 15 from A plus 3 from C. B is not posted, so its 7 is
    // left out.
    EXPECT_DOUBLE_EQ(num(tax["sales_tax"]), 18);
    // These figures come from the lines of account 212 instead, so they need not equal the invoice
    // tax. The net is 15 - 4 = 11, and the 9 posted in April falls outside the period.
    EXPECT_DOUBLE_EQ(num(tax["tax_credit"]), 15);
    EXPECT_DOUBLE_EQ(num(tax["tax_debit"]), 4);
    EXPECT_DOUBLE_EQ(num(tax["net_tax"]), 11);
}

// Statements over a store filled by the real document operations.
class StatementsAgreementTest : public orvessa::testing::SalesTest {};

TEST_F(StatementsAgreementTest, AgreeWithARecomputationFromTheJournalLines) {
    // The fixed seed and the plain remainder give the same sequence with every standard library,
    // so a failure can be repeated.
    std::mt19937 random(20260316);
    std::vector<int64_t> products;
    // Forty steps of at most 4 units sell no more than 160, so a stock of 500 cannot run out
    // whatever the mix.
    for (int i = 0; i < 3; ++i)
        products.push_back(add_product("صنف" + std::to_string(i), std::to_string(700 + i), {{"stock_qty", 500}, {"cost_price", 4 + i}}));
    int64_t customer = add_customer("زبون");
    int64_t supplier = call("add_supplier", Json::array({"مورد"})).get<int64_t>();
    std::vector<int64_t> invoices;
    TimePoint day = parse_utc("2026-01-05 09:00:00");
    for (int step = 0; step < 40; ++step) {
        // Steps of 19 hours vary the time of day and run from 5 January to 5 February, so
        // documents fall before, inside and after the period checked below.
        test_clock->set(day + std::chrono::hours(19 * step));
        int64_t product = products[random() % products.size()];
        double quantity = 1 + random() % 4;
        double price = 10 + random() % 20;
        switch (random() % 4) {
            case 0: {
                // About half the sales are unpaid credit sales to the customer, which brings
                // receivables into the figures as well as cash.
                Json extra = random() % 2 ? Json{{"customer_id", customer}, {"payment_method", "credit"}, {"paid_amount", 0}}
                                          : Json::object();
                invoices.push_back(sale(Json::array({line(product, quantity, price)}), quantity * price, extra).get<int64_t>());
                break;
            }
            case 1: {
                // A return needs an earlier sale. Until there is one, the step does nothing.
                if (invoices.empty()) break;
                int64_t invoice_id = invoices[random() % invoices.size()];
                // Each sale above has a single line, so row 0 is the whole invoice. At least one
                // unit was sold, so a first return of one unit always fits.
                Json item = query("SELECT product_id, unit_price FROM invoice_items WHERE invoice_id = ?",
                                  Json::array({invoice_id}))[0];
                // The reply is searched as text for the product id after an opening quote, and a
                // match skips the step. A second return could exceed the quantity sold.
                if (call("get_returned_quantities", Json::array({invoice_id})).dump().find("\"" + item["product_id"].dump()) !=
                    std::string::npos)
                    break;  // returned once already
                call("create_return", Json::array(),
                     {{"invoice_id", invoice_id}, {"branch_id", 1}, {"user_id", 1}, {"customer_id", nullptr},
                      {"items", Json::array({{{"product_id", item["product_id"]}, {"quantity", 1},
                                              {"unit_price", item["unit_price"]}, {"total", item["unit_price"]}}})},
                      {"total", item["unit_price"]}, {"refund_method", "cash"}, {"reason", "تالف"}});
                break;
            }
            case 2:
                // Three times the quantity at a price of 5 makes quantity × 15, so the total
                // agrees with the item and the purchase is paid in full.
                call("create_purchase", Json::array(),
                     {{"branch_id", 1}, {"user_id", 1}, {"supplier_id", supplier},
                      {"items", Json::array({{{"product_id", product}, {"quantity", quantity * 3}, {"unit_price", 5}}})},
                      {"total", quantity * 15}, {"paid_amount", quantity * 15}, {"payment_method", "cash"}});
                break;
            default: {
                auto id = [&](const char* code) { return call("get_account_id_by_code", Json::array({code})); };
                // Whole hundredths up to 49.99, with the same value on both lines so that the
                // entry balances.
                double spent = (random() % 5000) / 100.0;
                call("create_journal_entry",
                     Json::array({local_business_date(utc_timestamp()), "مصروف",
                                  Json::array({{{"account_id", id("52")}, {"debit", spent}, {"credit", 0}},
                                               {{"account_id", id("111")}, {"debit", 0}, {"credit", spent}}})}));
            }
        }
    }
    // Agreement would prove little if the random mix had missed a kind of document, so each kind
    // must have occurred. Manual entries are recognised by their null reference type.
    for (const char* table : {"invoices", "returns", "purchases"})
        ASSERT_GT(scalar(std::string("SELECT COUNT(*) FROM ") + table).get<int64_t>(), 0) << table;
    ASSERT_GT(scalar("SELECT COUNT(*) FROM journal_entries WHERE reference_type IS NULL").get<int64_t>(), 0);
    // The two openings cancel, because equity is stored as a negative, debit-positive amount. A
    // single opening would put the balance sheet out by 250.
    conn().exec("UPDATE accounts SET opening_balance = 250 WHERE code = '112'");
    conn().exec("UPDATE accounts SET opening_balance = -250 WHERE code = '31'");
    const std::string start = "2026-01-12", end = "2026-01-28";

    // Period movement of one account type, credit-positive for revenue, straight from the lines.
    auto movement = [&](const std::string& where) {
        return scalar("SELECT TOTAL(l.debit - l.credit) FROM journal_entry_lines l JOIN journal_entries e ON e.id = l.entry_id "
                      "JOIN accounts a ON a.id = l.account_id WHERE substr(e.entry_date, 1, 10) BETWEEN ? AND ? AND " + where,
                      Json::array({start, end}))
            .get<double>();
    };
    Json income = call("get_income_statement", Json::array({start, end}));
    // Debit minus credit makes revenue negative, hence the sign change. Cost of goods is account
    // 51 here, and operating expenses are all the other expense accounts.
    EXPECT_NEAR(num(income["revenue"]), -movement("a.account_type = 'revenue'"), 0.005);
    EXPECT_NEAR(num(income["cost_of_goods_sold"]), movement("a.code = '51'"), 0.005);
    EXPECT_NEAR(num(income["operating_expenses"]), movement("a.account_type = 'expense' AND a.code <> '51'"), 0.005);
    // Guards against an empty period, where every comparison would pass as zero against zero.
    EXPECT_GT(num(income["revenue"]), 0);

    Json sheet = call("get_balance_sheet", Json::array({end}));
    // Openings are summed in a subquery of their own, since joined to the lines they would be
    // counted once per line. There is no start date, as a balance sheet covers everything up to
    // its day.
    auto cumulative = [&](const std::string& type) {
        return scalar("SELECT (SELECT TOTAL(opening_balance) FROM accounts WHERE account_type = ?1) + "
                      "(SELECT TOTAL(l.debit - l.credit) FROM journal_entry_lines l JOIN journal_entries e ON e.id = l.entry_id "
                      "JOIN accounts a ON a.id = l.account_id WHERE a.account_type = ?1 AND substr(e.entry_date, 1, 10) <= ?2)",
                      Json::array({type, end}))
            .get<double>();
    };
    EXPECT_NEAR(num(sheet["total_assets"]), cumulative("asset"), 0.005);
    EXPECT_NEAR(num(sheet["total_liabilities"]), -cumulative("liability"), 0.005);
    EXPECT_NEAR(num(sheet["total_equity"]), -cumulative("equity"), 0.005);
    // Revenue accumulates as a negative and expense as a positive: -1000 and 600 give 1000 - 600 =
    // 400.
    EXPECT_NEAR(num(sheet["retained_earnings"]), -cumulative("revenue") - cumulative("expense"), 0.005);
    EXPECT_NEAR(num(sheet["total_assets"]), num(sheet["total_liabilities_and_equity"]), 0.005);
    EXPECT_NEAR(num(sheet["difference"]), 0, 0.005);

    // Each account's opening and movement in the trial balance straight from its lines, and its ledger adds up to
    // the movement.
    for (const Json& row : call("get_trial_balance", Json::array({start, end}))) {
        // One pass splits the lines by date. A CASE without ELSE gives NULL, which TOTAL skips, so
        // an account without matching lines gets 0 and lines after the end count nowhere.
        Json direct = query(
            "SELECT TOTAL(CASE WHEN substr(e.entry_date, 1, 10) < ?2 THEN l.debit - l.credit END) AS before, "
            "TOTAL(CASE WHEN substr(e.entry_date, 1, 10) BETWEEN ?2 AND ?3 THEN l.debit END) AS debit, "
            "TOTAL(CASE WHEN substr(e.entry_date, 1, 10) BETWEEN ?2 AND ?3 THEN l.credit END) AS credit "
            "FROM journal_entry_lines l JOIN journal_entries e ON e.id = l.entry_id WHERE l.account_id = ?1",
            Json::array({row["id"], start, end}))[0];
        // The opening at the start date is the stored opening plus every movement before that
        // date, so the entries of the first week are tested here.
        EXPECT_NEAR(num(row["opening_net"]), num(row["opening_balance"]) + num(direct["before"]), 0.005) << row["code"];
        EXPECT_NEAR(num(row["total_debit"]), num(direct["debit"]), 0.005) << row["code"];
        EXPECT_NEAR(num(row["total_credit"]), num(direct["credit"]), 0.005) << row["code"];
        double debit = 0, credit = 0;
        // An account without lines in the period gives an empty ledger, and its sums of 0 must
        // still match the trial balance.
        for (const Json& entry : call("get_general_ledger", Json::array({row["id"], start, end}))) {
            debit += num(entry["debit"]);
            credit += num(entry["credit"]);
        }
        EXPECT_NEAR(debit, num(row["total_debit"]), 0.005) << row["code"];
        EXPECT_NEAR(credit, num(row["total_credit"]), 0.005) << row["code"];
    }
}

TEST_F(StatementsTest, ACallerWithoutTheAccountingRightIsRefused) {
    Actor cashier = Actor::user(add_user("cash1", "cashier"), "cash1");
    // Only PermissionDenied passes. An error about the argument, which is not a date, would be
    // another type and would fail the test.
    for (const char* name : {"get_general_ledger", "get_period_tax_summary", "get_income_statement", "get_balance_sheet"})
        EXPECT_THROW(call_as(cashier, name, Json::array({1})), PermissionDenied) << name;
}

}  // namespace
