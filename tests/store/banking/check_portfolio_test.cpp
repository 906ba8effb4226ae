// The checks portfolio: clearing and return entries, the customer's debt put back, foreign-currency checks,
// due lists and reminders; after each case the ledger, the control accounts and the live audit agree.
#include <nlohmann/json.hpp>

#include "store/controls/audit_snapshot.hpp"
#include "store/controls/control_reconciliation.hpp"
#include "store/core/errors.hpp"
#include "tests/store/accounting/ledger_invariants.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

using Lines = std::vector<std::tuple<std::string, double, double>>;

class CheckPortfolioTest : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        tea = add_product("شاي", "100", {{"stock_qty", 50}, {"cost_price", 5}});
        customer = add_customer("سامي");
    }
    void TearDown() override {
        expect_ledger_invariants(*db);
        // A bounced check puts a `debit` on the customer: it raises the balance as a sale does.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM customers u WHERE ABS(COALESCE(u.balance, 0) - (SELECT TOTAL(CASE WHEN "
                         "t.transaction_type IN ('sale', 'debit') THEN 1 ELSE -1 END * ROUND(t.amount * "
                         "t.exchange_rate, 2)) FROM customer_transactions t WHERE t.customer_id = u.id)) > 0.001"),
                  0)
            << "a customer balance that differs from the ledger";
        db->invalidate_reporting_caches();
        db->invalidate_product_caches();
        Json control = get_control_accounts_reconciliation(*db);
        EXPECT_NEAR(control["receivables_gap"].get<double>(), 0, 0.001) << control.dump();
        EXPECT_NEAR(control["inventory_gap"].get<double>(), 0, 0.001) << control.dump();
        Json full = run_strict_accounting_audit_snapshot(*db);
        Json live = live_accounting_audit_snapshot(*db, 20);
        for (Json* snapshot : {&full, &live}) snapshot->erase("timestamp"), snapshot->erase("source");
        EXPECT_EQ(full, live);
        SalesTest::TearDown();
    }
    int64_t credit_sale(double total) {
        return sale(Json::array({line(tea, 1, total)}), total,
                    {{"customer_id", customer}, {"paid_amount", 0}, {"payment_method", "credit"}})
            .get<int64_t>();
    }
    // A check of `amount` in `currency` at `rate` collected from the customer, against an invoice when given.
    int64_t collect_check(double amount, std::optional<int64_t> invoice = std::nullopt, const char* currency = "ILS",
                          double rate = 1.0) {
        Json kwargs = {{"customer_id", customer}, {"user_id", 1}, {"branch_id", 1},
                       {"checks", Json::array({{{"check_number", "C-1"}, {"bank_name", "بنك فلسطين"},
                                                {"amount", amount}, {"due_date", "2026-04-01"}}})},
                       {"currency_code", currency}, {"exchange_rate", rate}};
        if (invoice) kwargs.update({{"reference_type", "invoice"}, {"reference_id", *invoice}});
        return call("register_customer_mixed_collection", Json::array(), kwargs)["check_ids"][0].get<int64_t>();
    }
    int64_t manual_check(const char* type, double amount, const char* due = "2026-04-01") {
        return call("add_check", Json::array({{{"check_number", "M-9"}, {"bank_name", "بنك القدس"}, {"amount", amount},
                                               {"due_date", due}, {"type", type}, {"notes", "إضافة يدوية"}}}))
            .get<int64_t>();
    }
    bool clear(int64_t id) { return call("apply_check_clearing", Json::array({id, 1, 1})).get<bool>(); }
    bool bounce(int64_t id) { return call("apply_check_return", Json::array({id, 1, 1})).get<bool>(); }
    Json check_row(int64_t id) { return query("SELECT * FROM checks WHERE id = ?", Json::array({id}))[0]; }
    double net(const char* code) {
        return scalar("SELECT TOTAL(l.debit) - TOTAL(l.credit) FROM journal_entry_lines l JOIN accounts a "
                      "ON a.id = l.account_id WHERE a.code = ?", Json::array({code}))
            .get<double>();
    }
    Lines check_entry(int64_t id) { return entry_lines("check", id, ""); }
    int64_t entries() { return scalar("SELECT COUNT(*) FROM journal_entries").get<int64_t>(); }

    int64_t tea = 0;
    int64_t customer = 0;
};

TEST_F(CheckPortfolioTest, ACheckReceivedWithASaleClearsFromNotesReceivableIntoCash) {
    int64_t invoice = credit_sale(500);
    int64_t check = collect_check(500, invoice);
    EXPECT_TRUE(clear(check));
    EXPECT_EQ(check_entry(check), (Lines{{"111", 500, 0}, {"115", 0, 500}}));
    Json row = check_row(check);
    EXPECT_EQ(row["status"], "cleared");
    EXPECT_FALSE(row["cleared_at"].is_null());
    EXPECT_EQ(row["journal_entry_id"], scalar("SELECT id FROM journal_entries WHERE reference_type = 'check'"));
    EXPECT_NEAR(net("115"), 0, 1e-9);
    EXPECT_DOUBLE_EQ(customer_balance(customer), 0);
}

TEST_F(CheckPortfolioTest, AReturnedCheckPutsTheDebtBackOnTheInvoicesCustomer) {
    int64_t invoice = credit_sale(500);
    int64_t check = collect_check(500, invoice);
    conn().execute("UPDATE checks SET customer_id = NULL WHERE id = ?", Json::array({check}));  // found through the invoice
    EXPECT_TRUE(bounce(check));
    EXPECT_EQ(check_entry(check), (Lines{{"113", 500, 0}, {"115", 0, 500}}));
    EXPECT_EQ(check_row(check)["status"], "returned");
    Json debt = query("SELECT transaction_type, amount, reference_type, notes FROM customer_transactions "
                      "WHERE reference_type = 'check'");
    ASSERT_EQ(debt.size(), 1u);
    EXPECT_EQ(debt[0]["transaction_type"], "debit");
    EXPECT_DOUBLE_EQ(debt[0]["amount"].get<double>(), 500);
    EXPECT_EQ(debt[0]["notes"], "إعادة تحميل ذمة العميل بسبب ارتجاع شيك رقم C-1");
    EXPECT_DOUBLE_EQ(customer_balance(customer), 500);
}

// A check in dollars is booked at face x rate when collected; clearing or return must move that same figure.
TEST_F(CheckPortfolioTest, AForeignCurrencyCheckLeavesNoResidueInNotesReceivable) {
    for (bool returned : {false, true}) {
        SCOPED_TRACE(returned ? "returned" : "cleared");
        customer = add_customer(returned ? "ليلى" : "رامي");
        credit_sale(351.75);
        int64_t check = collect_check(100.5, std::nullopt, "USD", 3.5);  // 351.75 in the ledger
        EXPECT_NEAR(net("115"), 351.75, 1e-9);
        EXPECT_TRUE(returned ? bounce(check) : clear(check));
        EXPECT_NEAR(net("115"), 0, 1e-9);
        Lines expected = returned ? Lines{{"113", 351.75, 0}, {"115", 0, 351.75}}
                                  : Lines{{"111", 351.75, 0}, {"115", 0, 351.75}};
        EXPECT_EQ(check_entry(check), expected);
        EXPECT_NEAR(customer_balance(customer), returned ? 351.75 : 0, 1e-9);
        EXPECT_NEAR(customer_balance(customer), net("113"), 1e-9);  // the only customer who still owes
    }
}

TEST_F(CheckPortfolioTest, OnlyAPendingCheckIsClearedOrReturnedAndNothingIsPostedTwice) {
    int64_t invoice = credit_sale(200);
    int64_t check = collect_check(200, invoice);
    EXPECT_TRUE(clear(check));
    int64_t before = entries();
    EXPECT_FALSE(clear(check));
    EXPECT_FALSE(bounce(check));
    EXPECT_FALSE(clear(9999));
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(check_row(check)["status"], "cleared");
}

// A check written on the screen with no customer and no document never entered notes receivable: clearing
// brings the cash in against the suspense account, and a bounce only marks it.
TEST_F(CheckPortfolioTest, AManualIncomingCheckClearsAgainstSuspenseAndBouncesWithoutAnEntry) {
    int64_t cleared = manual_check("incoming", 120);
    EXPECT_TRUE(clear(cleared));
    EXPECT_EQ(check_entry(cleared), (Lines{{"111", 120, 0}, {"3199", 0, 120}}));
    int64_t bounced = manual_check("incoming", 80);
    int64_t before = entries();
    EXPECT_TRUE(bounce(bounced));
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(check_row(bounced)["status"], "returned");
    EXPECT_TRUE(check_row(bounced)["journal_entry_id"].is_null());
}

TEST_F(CheckPortfolioTest, OutgoingChecksCloseNotesPayableFromTheBankOrRestoreThePayable) {
    int64_t paid = manual_check("outgoing", 300);
    EXPECT_TRUE(clear(paid));
    EXPECT_EQ(check_entry(paid), (Lines{{"213", 300, 0}, {"112", 0, 300}}));
    int64_t bounced = manual_check("outgoing", 40);
    EXPECT_TRUE(bounce(bounced));
    EXPECT_EQ(check_entry(bounced), (Lines{{"213", 40, 0}, {"211", 0, 40}}));
}

TEST_F(CheckPortfolioTest, AClosedYearRefusesTheClearingAndTheCheckStaysPending) {
    int64_t invoice = credit_sale(90);
    int64_t check = collect_check(90, invoice);
    ASSERT_GT(conn().execute("UPDATE fiscal_years SET status = 'closed' WHERE start_date <= '2026-03-15'", Json::array()), 0);
    EXPECT_THROW(clear(check), UserError);
    EXPECT_EQ(check_row(check)["status"], "pending");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'check'"), 0);
}

TEST_F(CheckPortfolioTest, UpcomingChecksAreThoseDueOnTheChosenDayWithTheirParty) {
    // The store's UTC date is 2026-03-14 (local time is already the 15th).
    int64_t sold = credit_sale(60);
    int64_t collected = collect_check(60, sold);
    conn().execute("UPDATE checks SET due_date = '2026-03-15', drawer_name = NULL WHERE id = ?", Json::array({collected}));
    int64_t manual = manual_check("outgoing", 10, "2026-03-15");
    int64_t later = manual_check("incoming", 10, "2026-03-16");
    int64_t settled = manual_check("incoming", 10, "2026-03-15");
    ASSERT_TRUE(clear(settled));

    Json due = call("get_upcoming_checks", Json::array({1}));
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0]["id"], collected);
    EXPECT_EQ(due[0]["party_name"], "سامي");  // no drawer written: the invoice's customer
    EXPECT_EQ(due[0]["customer_phone"], "-");
    EXPECT_EQ(due[0]["invoice_number"], invoice(sold)["invoice_number"]);
    EXPECT_EQ(due[1]["id"], manual);
    EXPECT_EQ(due[1]["party_name"], "-");
    EXPECT_EQ(call("get_upcoming_checks", Json::array({1, false})).size(), 3u);
    Json two_days = call("get_upcoming_checks", Json::array({2}));
    ASSERT_EQ(two_days.size(), 1u);
    EXPECT_EQ(two_days[0]["id"], later);
    EXPECT_EQ(call("get_upcoming_checks", Json::array({-5})).size(), 0u);  // clamped to today

    EXPECT_TRUE(call("mark_check_reminder_sent", Json::array({collected})).get<bool>());
    EXPECT_EQ(check_row(collected)["reminder_sent_on"], "2026-03-15");
    EXPECT_FALSE(call("mark_check_reminder_sent", Json::array({9999, "2026-03-20"})).get<bool>());
}

TEST_F(CheckPortfolioTest, ChecksAreListedByDueDateWithinTheirFilters) {
    manual_check("incoming", 1, "2026-05-01");
    manual_check("outgoing", 2, "2026-04-01");
    int64_t early = manual_check("incoming", 3, "2026-03-20");
    ASSERT_TRUE(clear(early));
    struct Case { Json args; std::vector<double> amounts; };
    for (const Case& c : std::vector<Case>{{Json::array(), {3, 2, 1}},
                                           {Json::array({"incoming"}), {3, 1}},
                                           {Json::array({"incoming", "pending"}), {1}},
                                           {Json::array({nullptr, nullptr, "2026-03-25", "2026-04-30"}), {2}}}) {
        std::vector<double> amounts;
        for (const Json& row : call("get_checks", c.args)) amounts.push_back(row["amount"].get<double>());
        EXPECT_EQ(amounts, c.amounts) << c.args.dump();
    }
}

TEST_F(CheckPortfolioTest, ACashierMayNotClearACheck) {
    int64_t check = manual_check("incoming", 5);
    conn().execute("INSERT INTO users (username, password_hash, full_name, role) VALUES ('c1', 'x', 'c1', 'cashier')",
                   Json::array());
    Actor cashier = Actor::user(conn().last_insert_rowid(), "c1");
    EXPECT_THROW(call_as(cashier, "apply_check_clearing", Json::array({check})), PermissionDenied);
    EXPECT_EQ(check_row(check)["status"], "pending");
}

}  // namespace
}  // namespace orvessa::testing
