// The ledger invariants, checked with plain SQL beside the engine's own code.
#include "tests/store/accounting/ledger_invariants.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/accounting/trial_balance.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::testing {

// Recomputes ledger figures with SQL and compares them with what the store keeps and with the rows
// of trial_balance_rows. The first three queries select only rows that break a rule, so an empty
// result passes and a failure prints the offending rows. EXPECT macros let the later checks run
// after an earlier one has failed.
void expect_ledger_invariants(Database& db) {
    Connection& c = db.get_connection();
    // LEFT JOIN keeps entries without lines and TOTAL yields 0 for them, so a header of 5 with no
    // lines is caught. The extra digit in 0.000100001 keeps floating-point noise from failing an
    // entry that is off by exactly 0.0001.
    Json unbalanced = c.query(
        "SELECT e.id, e.entry_number, e.total_debit, e.total_credit, TOTAL(l.debit) AS d, TOTAL(l.credit) AS c "
        "FROM journal_entries e LEFT JOIN journal_entry_lines l ON l.entry_id = e.id GROUP BY e.id "
        "HAVING ABS(d - c) > 0.000100001 OR ABS(d - e.total_debit) > 0.000001 OR ABS(c - e.total_credit) > 0.000001",
        nullptr);
    EXPECT_TRUE(unbalanced.empty()) << "unbalanced entries: " << unbalanced.dump();

    // Balances are debit-positive for every account type, so a credit of 100 to a zero-opening
    // account expects -100.
    Json drifted = c.query(
        "SELECT a.code, a.current_balance, a.opening_balance + TOTAL(l.debit) - TOTAL(l.credit) AS expected "
        "FROM accounts a LEFT JOIN journal_entry_lines l ON l.account_id = a.id GROUP BY a.id "
        "HAVING ABS(a.current_balance - expected) > 0.0001",
        nullptr);
    EXPECT_TRUE(drifted.empty()) << "running balances off: " << drifted.dump();

    Json watch = c.query(
        "SELECT g.account_id, g.d, g.c, t.debit, t.credit FROM (SELECT account_id, TOTAL(debit) AS d, "
        "TOTAL(credit) AS c FROM journal_entry_lines GROUP BY account_id) g "
        "LEFT JOIN journal_account_totals t ON t.account_id = g.account_id "
        "WHERE t.account_id IS NULL OR ABS(g.d - t.debit) > 0.0001 OR ABS(g.c - t.credit) > 0.0001",
        nullptr);
    EXPECT_TRUE(watch.empty()) << "watch totals off: " << watch.dump();

    double movement = 0, closing = 0, opening = 0;
    for (const Json& row : trial_balance_rows(db, std::nullopt, std::nullopt)) {
        movement += row["total_debit"].get<double>() - row["total_credit"].get<double>();
        closing += row["closing_net"].get<double>();
        opening += row["opening_balance"].get<double>();
    }
    // Each entry may differ by the engine's tolerance of 0.0001, and by no more: that residue is all the
    // trial balance may show.
    double residue = c.scalar("SELECT TOTAL(total_debit - total_credit) FROM journal_entries", nullptr)->get<double>();
    // An entry of 100.0001 against 100 leaves a residue of 0.0001, which movement must then show
    // too.
    EXPECT_NEAR(movement, residue, 0.000001) << "trial balance movements do not net to zero";
    EXPECT_NEAR(closing - opening, residue, 0.000001) << "trial balance closing does not net to the openings";
}

}  // namespace orvessa::testing
