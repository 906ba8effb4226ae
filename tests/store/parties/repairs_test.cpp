// Ledger repairs: balances rebuilt from the lines, negative lines, overpaid documents and legacy annotations.
#include <gtest/gtest.h>

#include "store/parties/party_repairs.hpp"
#include "tests/store/parties/party_fixture.hpp"

using namespace orvessa;
using orvessa::testing::PartyTest;

namespace {

// Puts customer ledger rows, invoices and stored balances into states the repairs must mend, then
// runs each repair and checks both its counters and the tables. This helper inserts a row by SQL,
// so a test can store a negative amount or a zero rate and leave the notes unset. The ledger lines
// count as the truth and the stored balance as derived from them, so tests spoil the balance and
// expect it recomputed.
void raw_line(Connection& connection, int64_t customer_id, const char* type, double amount,
              double rate) {
    connection.execute(
        "INSERT INTO customer_transactions (customer_id, transaction_type, amount, exchange_rate) VALUES (?, ?, ?, ?)",
        Json::array({customer_id, type, amount, rate}));
}

TEST_F(PartyTest, RebuildMakesLinesPositiveAndBalancesAgreeWithTheLedger) {
    int64_t id = customer("Imported");
    raw_line(conn(), id, "debt", 100, 3.75);
    raw_line(conn(), id, "payment", -50, 0);
    // No sum of the two lines gives 9999, so the balance check below passes only if the repair
    // recomputes it.
    conn().execute("UPDATE customers SET balance = 9999 WHERE id = ?", Json::array({id}));
    Json result = call("normalize_partner_transactions_and_rebuild_balances");
    EXPECT_EQ(result["customer_tx_negative_fixed"], 1);
    // The payment of -50 becomes 50 and its zero rate counts as 1, so 100 x 3.75 - 50 = 325.
    EXPECT_DOUBLE_EQ(customer_balance(id), 375 - 50);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer_transactions WHERE amount < 0"), 0);
    // The statement now closes on the stored balance.
    EXPECT_DOUBLE_EQ(call("get_customer_statement_report", Json::array({id}))["closing_balance"].get<double>(),
                     customer_balance(id));
}

TEST_F(PartyTest, ReconcileTouchesOnlyBalancesThatDisagreeAndJoinsItsCallersTransaction) {
    int64_t right = customer("Right");
    int64_t wrong = customer("Wrong");
    customer_line(right, "debt", 10);
    customer_line(wrong, "debt", 20);
    conn().execute("UPDATE customers SET balance = 3 WHERE id = ?", Json::array({wrong}));
    conn().exec("BEGIN IMMEDIATE");  // a caller's transaction: the repair joins it and never commits it
    Json result = reconcile_party_balances_from_transactions(*db);
    // A commit inside the repair would end this transaction, and the COMMIT below would then have
    // none to close.
    EXPECT_TRUE(conn().in_transaction());
    conn().exec("COMMIT");
    EXPECT_EQ(result["customers_balance_reconciled"], 1);
    EXPECT_EQ(result["suppliers_balance_reconciled"], 0);
    EXPECT_DOUBLE_EQ(customer_balance(wrong), 20);
}

TEST_F(PartyTest, OverpaidDocumentsAndLegacyLinesAreMended) {
    int64_t id = customer("Legacy");
    // Total 50 with 70 paid is overpaid; the next invoice, with 20 paid, must not be counted.
    invoice(id, 50, 70, "2026-01-01 00:00:00");
    invoice(id, 50, 20, "2026-01-01 00:00:00");
    // This line has no notes and gets the legacy text; the next one has notes and keeps them.
    raw_line(conn(), id, "debt", 5, 1);
    customer_line(id, "debt", 5, "ILS", 1, "with notes");
    EXPECT_EQ(call("normalize_overpaid_documents")["invoices_fixed"], 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE paid_amount > total"), 0);
    EXPECT_EQ(call("annotate_legacy_manual_partner_transactions")["customers_annotated"], 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer_transactions WHERE notes = 'Legacy manual entry (no reference)'"), 1);
}

}  // namespace
