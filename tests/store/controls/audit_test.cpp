// Audit snapshot, live health and the strict guard; the incremental audit against a full recomputation.
#include <gtest/gtest.h>

#include <random>

#include "store/accounting/account_mappings.hpp"
#include "store/controls/audit_snapshot.hpp"
#include "store/controls/control_reconciliation.hpp"
#include "store/controls/live_audit.hpp"
#include "store/accounting/trial_balance.hpp"
#include "store/core/errors.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

// Checks the accounting audit by comparing two ways of reaching one result: a full recomputation
// and the live snapshot that is kept up incrementally. Tests post journal entries or write to
// tables directly, then look at the gaps, the abnormal accounts and the status. An audit run after
// a transaction stores its snapshot in the settings, where the health read and the strict guard
// find it. Direct writes need a cache invalidation before the next snapshot.
class AuditTest : public AccountingTest {
protected:
    // The snapshot without the moment it was taken, for comparisons.
    static Json comparable(Json snapshot) {
        snapshot.erase("timestamp");
        // The source says what asked for the audit, such as "invoice:5" or "on_demand", and has no
        // bearing on the figures.
        snapshot.erase("source");
        return snapshot;
    }
    // Writes the customer's balance without a journal entry, so account 113 does not follow. The
    // difference is what the receivables tests work with.
    void add_customer(double balance) {
        conn().execute("INSERT INTO customers (name, balance) VALUES ('c', ?)", Json::array({balance}));
    }
};

TEST_F(AuditTest, ReceivablesGapAboveToleranceIsCritical) {
    add_customer(1000);
    post({line("113", 950, 0), line("41", 0, 950)});
    Json snapshot = run_strict_accounting_audit_snapshot(*db);
    // Customers owe 1000 while account 113 holds 950, so the two differ by 50.
    EXPECT_DOUBLE_EQ(snapshot["control_reconciliation"]["receivables_gap"].get<double>(), 50);
    EXPECT_EQ(snapshot["status"], "critical");
    EXPECT_EQ(comparable(snapshot), comparable(live_accounting_audit_snapshot(*db, 20)));
}

TEST_F(AuditTest, CreditBalanceOnReceivablesIsExplainedOnlyByASmallGap) {
    // Leaves account 113 with a credit balance of 0.5, unusual for an asset. The customer's
    // balance of -0.5 matches it, so there is no gap and the account is not reported.
    post({line("111", 0.5, 0), line("113", 0, 0.5)});
    add_customer(-0.5);
    Json snapshot = run_strict_accounting_audit_snapshot(*db);
    EXPECT_EQ(snapshot["abnormal_accounts_count"], 0);
    EXPECT_EQ(snapshot["status"], "ok");

    // The ledger still says -0.5 while the customer now owes 5. With a gap of 5.5 the credit
    // balance is no longer explained, and the account is listed.
    conn().exec("UPDATE customers SET balance = 5");
    // The update went past the engine, so the cached figures have to be dropped by hand before the
    // next snapshot.
    db->invalidate_reporting_caches();
    snapshot = run_strict_accounting_audit_snapshot(*db);
    ASSERT_EQ(snapshot["abnormal_accounts_count"], 1);
    EXPECT_EQ(snapshot["abnormal_accounts"][0]["code"], "113");
    EXPECT_EQ(snapshot["abnormal_accounts"][0]["note"], "Asset has credit-side balance");
    EXPECT_EQ(snapshot["status"], "critical");
}

TEST_F(AuditTest, AbnormalAccountsAloneAreAWarningAndTheListIsCut) {
    post({line("52", 0, 30), line("31", 30, 0)});  // expense in credit, equity in debit
    // The second argument limits the list, and 0 still gives one entry. The count keeps the true
    // number, 2.
    Json snapshot = run_strict_accounting_audit_snapshot(*db, 0);
    EXPECT_EQ(snapshot["status"], "warning");
    EXPECT_EQ(snapshot["abnormal_accounts_count"], 2);
    ASSERT_EQ(snapshot["abnormal_accounts"].size(), 1u);
    // The entry itself balances, so the accounting equation holds and the status stays at warning
    // instead of critical.
    EXPECT_DOUBLE_EQ(snapshot["equation_gap"].get<double>(), 0);
}

TEST_F(AuditTest, FutureDatedEntriesStayOutOfTodaysSnapshot) {
    post({line("111", 40, 0), line("41", 0, 40)}, "2026-05-01");
    // The test clock stands at 01:30 on 2026-03-15, so this entry is later the same day and still
    // counts. The cut is made by day, not by time, and only the entry of May is left out.
    post({line("52", 0, 30), line("31", 30, 0)}, "2026-03-15 23:00");
    Json full = run_strict_accounting_audit_snapshot(*db);
    EXPECT_DOUBLE_EQ(full["assets"].get<double>(), 0);
    EXPECT_EQ(full["abnormal_accounts_count"], 2);
    EXPECT_EQ(comparable(full), comparable(live_accounting_audit_snapshot(*db, 20)));
}

TEST_F(AuditTest, IncrementalAuditAgreesWithAFullRecomputationAfterARandomMix) {
    // A fixed seed repeats the same mix on each run, so a failing round can be reproduced.
    std::mt19937 random(20260315);
    std::vector<std::string> codes = {"111", "112", "113", "114", "211", "212", "31", "41", "51", "52"};
    std::uniform_int_distribution<size_t> pick(0, codes.size() - 1);
    // Amounts run from -50.00 to 500.00, so negative and zero postings are part of the mix.
    std::uniform_int_distribution<int> cents(-5000, 50000);
    std::uniform_int_distribution<int> day(1, 28);
    conn().execute("INSERT INTO products (name, sell_price, cost_price, stock_qty) VALUES ('p', 5, 2.5, 40)",
                   Json::array());
    add_customer(120);
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 25; ++i) {
            double amount = cents(random) / 100.0;
            int d = day(random);
            // The months go from February to April, and a day of at most 28 is valid in each. The
            // April entries lie after the test's date, so future entries are mixed in as well.
            std::string date = "2026-0" + std::to_string(2 + (i % 3)) + "-" + (d < 10 ? "0" : "") + std::to_string(d);
            // Both amounts appear once as debit and once as credit, so each entry balances even
            // when a third of the amount is not a whole number of cents.
            post({line(codes[pick(random)], amount, 0), line(codes[pick(random)], 0, amount),
                  line(codes[pick(random)], amount / 3, 0), line(codes[pick(random)], 0, amount / 3)},
                 date);
        }
        // Documents and writes from outside the engine are seen by the live audit too.
        conn().execute("INSERT INTO invoices (invoice_number, subtotal, total, tax_amount) VALUES (?, 100, 120, 0)",
                       Json::array({"I" + std::to_string(round)}));
        // Turns some debits negative without touching the credits, so the books stop balancing and
        // both audits must report the same damage.
        if (round == 2) conn().exec("UPDATE journal_entry_lines SET debit = -debit WHERE id % 17 = 0 AND debit > 0");
        if (round == 3)
            conn().exec("DELETE FROM journal_entry_lines WHERE entry_id % 23 = 0; "
                        "DELETE FROM journal_entries WHERE id % 23 = 0");
        // Makes all negative debits positive, so lines that were already counted change once more
        // in the last round.
        if (round == 5) conn().exec("UPDATE journal_entry_lines SET debit = -debit WHERE debit < 0");
        // I1 was inserted in round 1. Removing it tests that the live audit notices a document
        // that disappears, not only new ones.
        if (round == 4) conn().exec("DELETE FROM invoices WHERE invoice_number = 'I1'");
        db->invalidate_reporting_caches();
        Json live = live_accounting_audit_snapshot(*db, 20);
        Json full = run_strict_accounting_audit_snapshot(*db, 20);
        // Compared in each round, so the first disagreement points to the change that caused it.
        EXPECT_EQ(comparable(live), comparable(full)) << "round " << round;
    }
    // The raw edits above moved lines behind the engine's back; the rebuild puts the running balances right.
    rebuild_accounts_current_balance(*db);
}

TEST_F(AuditTest, LiveAuditStoresItsSnapshotAndDisabledModeReportsDisabled) {
    Json snapshot = run_post_transaction_accounting_audit(*db, "invoice:5");
    EXPECT_EQ(snapshot["source"], "invoice:5");
    // The run leaves the status, the time and the whole snapshot in separate settings; the health
    // read below returns the stored one, with its source.
    EXPECT_EQ(db->get_setting("accounting_live_health_status"), "ok");
    EXPECT_EQ(db->get_setting("accounting_live_health_at"), "2026-03-15 01:30:00");
    EXPECT_EQ(call("get_accounting_live_health")["source"], "invoice:5");
    EXPECT_NE(db->get_setting("accounting_live_health_json")->find("integrity"), std::string::npos);

    // Spaces and case in the setting are ignored, so " Off " switches the live audit off.
    db->set_setting("accounting_live_audit_enabled", " Off ");
    Json disabled = call("get_accounting_live_health");
    EXPECT_EQ(disabled["status"], "disabled");
    EXPECT_EQ(disabled["source"], "disabled");
    // The setting changes what the health read reports, while an explicit run still returns a
    // snapshot with the source it was given.
    EXPECT_EQ(run_post_transaction_accounting_audit(*db, "x")["source"], "x");
}

TEST_F(AuditTest, StrictModeBlocksWhileTheLastAuditIsCritical) {
    add_customer(500);
    // The customer's 500 has no entry behind it, so the stored audit is critical, and the guard
    // below judges by that stored result.
    run_post_transaction_accounting_audit(*db, "invoice:1");
    EXPECT_NO_THROW(enforce_accounting_guard(*db, "إنشاء الفاتورة"));  // strict mode off
    db->set_setting("accounting_live_audit_strict", "YES");
    try {
        enforce_accounting_guard(*db, "إنشاء الفاتورة");
        FAIL() << "not blocked";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(),
                     "تم إيقاف إنشاء الفاتورة لأن آخر تدقيق محاسبي كان حرجاً (2026-03-15 01:30:00). راجع قسم المحاسبة "
                     "قبل المتابعة.");
    }
    // Brings account 113 up to the 500 the customer owes and so closes the gap.
    post({line("113", 500, 0), line("31", 0, 500)});
    // The posting alone does not lift the block: the guard goes by the last stored audit, so a new
    // one has to be run first.
    run_post_transaction_accounting_audit(*db, "repair");
    EXPECT_NO_THROW(enforce_accounting_guard(*db, "إنشاء الفاتورة"));
}

TEST_F(AuditTest, HealthFallsBackToAFreshAuditWhenTheStoredOneIsUnreadable) {
    // Text that cannot be parsed must not make the health read fail; a new audit takes its place
    // and is marked on_demand.
    db->set_setting("accounting_live_health_json", "not json");
    Json health = get_accounting_live_health(*db);
    EXPECT_EQ(health["source"], "on_demand");
    EXPECT_EQ(health["status"], "ok");
}

TEST_F(AuditTest, RebuildRestoresDriftedRunningBalances) {
    post({line("111", 12.5, 0), line("41", 0, 12.5)});
    // Sets a running balance that no posting explains, and an opening balance that the rebuild has
    // to include.
    conn().exec("UPDATE accounts SET current_balance = 999, opening_balance = 3 WHERE code = '111'");
    rebuild_accounts_current_balance(*db);
    // The opening 3 plus the posted 12.5 gives 15.5; the 999 is overwritten, not added to.
    EXPECT_DOUBLE_EQ(balance("111"), 15.5);
}

}  // namespace
