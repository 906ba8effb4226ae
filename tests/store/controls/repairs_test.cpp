// Repairs: missing entries of old documents posted once, negative amounts moved without changing nets.
#include <gtest/gtest.h>

#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

// Plants documents without journal entries, and journal lines with negative amounts, by plain SQL,
// then runs the repairs and checks the entries, the nets and the integrity report. SetUp provides
// one invoice, one return and one purchase that need an entry, beside an unposted invoice and a
// draft purchase that must be passed over. Each repair is run again to show that it finds nothing
// more to do, or that it picks up what failed before.
class RepairsTest : public AccountingTest {
protected:
    void SetUp() override {
        AccountingTest::SetUp();
        // The product comes first because the invoice and return items below refer to it by id.
        conn().execute("INSERT INTO products (id, name, sell_price, cost_price) VALUES (1, 'p', 10, 4)", Json::array());
        conn().exec(
            "INSERT INTO invoices (id, invoice_number, total, tax_amount, tax_rate, paid_amount, payment_method, "
            "created_at) VALUES (1, 'INV-1', 115, 15, 15, 115, 'cash', '2025-12-30 10:00:00');"
            "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, cost_price, total) "
            "VALUES (1, 1, 2, 50, 4, 100);"
            "INSERT INTO invoices (id, invoice_number, total, is_posted) VALUES (2, 'INV-2', 50, 0);"
            "INSERT INTO returns (id, return_number, invoice_id, total, refund_method, created_at) "
            "VALUES (1, 'RET-1', 1, 57.5, 'credit', '2026-01-05 09:00:00');"
            "INSERT INTO return_items (return_id, product_id, quantity, unit_price, total) VALUES (1, 1, 1, 50, 57.5);"
            "INSERT INTO purchases (id, purchase_number, total, tax_amount, paid_amount, status) "
            "VALUES (1, 'PUR-1', 230, 30, 0, 'Completed');"
            "INSERT INTO purchases (id, purchase_number, total, status) VALUES (2, 'PUR-2', 10, 'draft');");
    }
};

TEST_F(RepairsTest, BackfillPostsMissingEntriesOnceEvenOutsideOpenYears) {
    Json result = call("backfill_missing_journal_entries");
    EXPECT_EQ(result["invoices_fixed"], 1);
    EXPECT_EQ(result["returns_fixed"], 1);
    EXPECT_TRUE(result["errors"].empty());
    Json invoice_entry = query("SELECT * FROM journal_entries WHERE reference_type = 'invoice'")[0];
    // The entry carries the document's own date, not the day of the repair.
    EXPECT_EQ(invoice_entry["entry_date"], "2025-12-30");
    EXPECT_EQ(invoice_entry["description"], "Backfill - قيد فاتورة INV-1");
    int64_t return_entry = scalar("SELECT id FROM journal_entries WHERE reference_type = 'return'").get<int64_t>();
    auto lines = lines_of(return_entry);
    // The return is one piece at 50 with 15 percent tax, 57.5 in all. It was refunded as credit,
    // so the third line credits that sum to the customers' account 113, and the fourth debits the
    // cost of the piece.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(std::get<0>(lines[2]), "113");
    EXPECT_DOUBLE_EQ(std::get<2>(lines[2]), 57.5);
    EXPECT_DOUBLE_EQ(std::get<1>(lines[3]), 4);  // cost from the invoice line

    Json purchases = call("backfill_missing_purchase_journal_entries", Json::array({nullptr}));
    EXPECT_EQ(purchases["purchases_fixed"], 1);

    Json again = call("backfill_missing_journal_entries");
    EXPECT_EQ(again["invoices_fixed"], 0);
    EXPECT_EQ(again["returns_fixed"], 0);
    EXPECT_EQ(call("backfill_missing_purchase_journal_entries")["purchases_fixed"], 0);
    // One entry each for the invoice, the return and the purchase: the second runs added none, and
    // the unposted invoice and the draft got none.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries").get<int>(), 3);
    Json integrity = call("get_accounting_integrity_report");
    EXPECT_EQ(integrity["posted_invoices_without_journal"], 0);
    EXPECT_EQ(integrity["returns_without_journal"], 0);
    EXPECT_EQ(integrity["purchases_without_journal"], 0);
}

TEST_F(RepairsTest, AFailingDocumentIsReportedAndTheRunGoesOn) {
    // A second invoice in need of an entry, so that the run has something to go on to after the
    // first failure.
    conn().exec("INSERT INTO invoices (id, invoice_number, total, paid_amount, user_id) VALUES (3, 'INV-3', 5, 5, NULL)");
    int64_t ghost_user = 424242;  // refused by the foreign key of journal_entries.user_id
    Json result = call("backfill_missing_journal_entries", Json::array({ghost_user}));
    EXPECT_EQ(result["invoices_fixed"], 0);
    ASSERT_EQ(result["errors"].size(), 3u);
    // rfind from position 0 tests for a prefix: each message starts with the kind and id of its
    // document, invoices before returns.
    EXPECT_EQ(result["errors"][0].get<std::string>().rfind("invoice:1 => ", 0), 0u);
    EXPECT_EQ(result["errors"][2].get<std::string>().rfind("return:1 => ", 0), 0u);
    // Without the unknown user both invoices succeed, so the failed attempts left nothing behind
    // that would make them look done.
    EXPECT_EQ(call("backfill_missing_journal_entries")["invoices_fixed"], 2);
}

TEST_F(RepairsTest, NegativeLinesMoveSidesKeepingTheirNet) {
    // The amounts 50 and 8 differ so that the updates below can pick out single lines by amount.
    post({line("111", 50, 0), line("41", 0, 50)});
    post({line("112", 8, 0), line("41", 0, 8)});
    // Lines written before the engine normalised amounts.
    conn().exec("UPDATE journal_entry_lines SET debit = 0, credit = -50 WHERE debit = 50;"
                "UPDATE journal_entry_lines SET debit = -2, credit = -10 WHERE debit = 8;"
                "UPDATE journal_entry_lines SET credit = 0, debit = -8 WHERE credit = 8");
    // Three of the four lines are now negative, with their nets unchanged: 0 + 50 = 50 on 111, -2
    // + 10 = 8 on 112, and -8 on 41.
    EXPECT_EQ(call("get_accounting_integrity_report")["negative_journal_amount_lines"], 3);
    EXPECT_EQ(call("normalize_negative_journal_lines")["fixed_negative_lines"], 3);
    // With both sides negative the line is reduced to its net on one side, a debit of 8, rather
    // than having the two amounts swapped into 10 and 2.
    EXPECT_DOUBLE_EQ(scalar("SELECT debit FROM journal_entry_lines l JOIN accounts a ON a.id = l.account_id "
                            "WHERE a.code = '112'")
                         .get<double>(),
                     8);
    EXPECT_DOUBLE_EQ(balance("111"), 50);
    // The untouched credit of 50 and the repaired 8, which is a credit again.
    EXPECT_DOUBLE_EQ(balance("41"), -58);
    EXPECT_EQ(call("normalize_negative_journal_lines")["fixed_negative_lines"], 0);
    EXPECT_EQ(call("get_accounting_integrity_report")["negative_journal_amount_lines"], 0);
}

}  // namespace
