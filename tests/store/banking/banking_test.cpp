// Bank accounts, their movements and balances, and the reconciliation of a ledger account against a statement.
#include <gtest/gtest.h>

#include "store/approvals/manager_approvals.hpp"
#include "store/core/errors.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

class BankingTest : public AccountingTest {
protected:
    int64_t new_bank(double opening = 100) {
        return call("add_bank_account", Json::array({"بنك فلسطين - جاري", account("112")}),
                    {{"opening_balance", opening}})
            .get<int64_t>();
    }
    double bank_balance(int64_t id) {
        return scalar("SELECT current_balance FROM bank_accounts WHERE id = ?", Json::array({id})).get<double>();
    }
    int64_t move(int64_t bank, const char* type, double amount, const char* date = "2026-03-10") {
        return call("add_bank_transaction", Json::array({bank, date, type, amount})).get<int64_t>();
    }
    std::string error_of(const std::function<void()>& action) {
        try {
            action();
        } catch (const UserError& error) {
            return error.english().empty() ? error.what() : error.english();
        }
        return "";
    }
    // A session on the bank's ledger account (112), dated the statement day.
    int64_t session(double opening = 0, double closing = 0, const char* date = "2026-03-15") {
        return call("start_bank_reconciliation", Json::array({account("112"), date, opening, closing})).get<int64_t>();
    }
    int64_t statement_line(int64_t session_id, double amount, const char* description, const char* date = "2026-03-15") {
        return call("add_bank_reconciliation_line", Json::array({session_id, date, description, amount})).get<int64_t>();
    }
    // The id of the 112 line of an entry posted to the bank on `date`.
    int64_t bank_line(double debit, double credit, const char* date, const std::string& text = "") {
        PostedEntry entry = post({line("112", debit, credit, text), line("41", credit, debit)}, date);
        return scalar("SELECT l.id FROM journal_entry_lines l JOIN accounts a ON a.id = l.account_id "
                      "WHERE l.entry_id = ? AND a.code = '112'", Json::array({entry.id}))
            .get<int64_t>();
    }
    Json line_row(int64_t id) {
        return query("SELECT * FROM bank_reconciliation_lines WHERE id = ?", Json::array({id}))[0];
    }
};

TEST_F(BankingTest, MovementsMoveTheBalanceByTheirDirection) {
    int64_t bank = new_bank(100);
    struct Case { const char* type; double amount; double balance; };
    for (const Case& c : std::vector<Case>{{"deposit", 50.25, 150.25}, {"withdrawal", -20, 130.25},
                                           {"transfer_in", 10, 140.25}, {"transfer_out", 5, 135.25},
                                           {"check_in", 5, 140.25}, {"check_out", 30, 110.25}, {"fee", 0.25, 110}}) {
        move(bank, c.type, c.amount);
        EXPECT_NEAR(bank_balance(bank), c.balance, 1e-9) << c.type;
    }
    EXPECT_DOUBLE_EQ(scalar("SELECT amount FROM bank_transactions WHERE tx_type = 'withdrawal'").get<double>(), 20);
    EXPECT_EQ(error_of([&] { move(bank, "deposit", 0); }), "Bank transaction amount must be greater than zero");
    EXPECT_EQ(error_of([&] { move(bank, "gift", 5); }), "Unknown bank transaction type");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bank_transactions"), 7);
    Json listed = call("get_bank_transactions", Json::array({bank}));
    EXPECT_EQ(listed[0]["tx_type"], "fee");  // same date: newest id first
    EXPECT_EQ(listed[0]["account_name"], "بنك فلسطين - جاري");
}

TEST_F(BankingTest, EditingWithoutABalanceKeepsTheMovements) {
    int64_t bank = new_bank(100);
    move(bank, "deposit", 40);
    Json edit = {{"account_name", "بنك فلسطين"}, {"linked_account_id", account("112")}, {"opening_balance", 150}};
    EXPECT_TRUE(call("update_bank_account", Json::array({bank}), edit).get<bool>());
    EXPECT_DOUBLE_EQ(bank_balance(bank), 190);  // the new opening plus the deposit
    edit["current_balance"] = 75.555;
    call("update_bank_account", Json::array({bank}), edit);
    EXPECT_DOUBLE_EQ(bank_balance(bank), 75.56);
    Json accounts = call("get_bank_accounts");
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0]["linked_account_code"], "112");
}

TEST_F(BankingTest, ABankAccountNeedsANameAndARealLedgerAccount) {
    EXPECT_EQ(error_of([&] { call("add_bank_account", Json::array({"  ", account("112")})); }),
              "Bank account name is required");
    EXPECT_EQ(error_of([&] { call("add_bank_account", Json::array({"x", 99999})); }),
              "The bank account must be linked to a ledger account");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bank_accounts"), 0);
}

TEST_F(BankingTest, StatementLinesSetTheClosingBalanceAndTheDifference) {
    bank_line(300, 0, "2026-03-14");
    int64_t id = session(1000, 5000);
    Json started = call("get_bank_reconciliation_sessions")[0];
    EXPECT_DOUBLE_EQ(started["system_balance"].get<double>(), 300);
    EXPECT_DOUBLE_EQ(started["difference"].get<double>(), 4700);
    EXPECT_EQ(started["status"], "reviewed");
    EXPECT_EQ(started["account_code"], "112");
    statement_line(id, -250.004, "fee");
    int64_t blank = call("add_bank_reconciliation_line", Json::array({id, "", "", 60})).get<int64_t>();
    EXPECT_EQ(line_row(blank)["description"], "Statement line");
    EXPECT_EQ(line_row(blank)["tx_date"], "2026-03-15");
    Json recalculated = call("recalculate_bank_reconciliation_session", Json::array({id}));
    EXPECT_DOUBLE_EQ(recalculated["statement_closing_balance"].get<double>(), 810);
    EXPECT_DOUBLE_EQ(recalculated["difference"].get<double>(), 510);
    EXPECT_EQ(error_of([&] { statement_line(id, 0.004, "dust"); }), "Reconciliation line amount must be non-zero");
    EXPECT_EQ(error_of([&] { statement_line(999, 5, "x"); }), "Reconciliation session not found");
}

TEST_F(BankingTest, AJournalLineIsMatchedByOneStatementLineOnly) {
    int64_t journal_line = bank_line(80, 0, "2026-03-15");
    int64_t id = session();
    int64_t first = statement_line(id, 80, "deposit");
    int64_t second = statement_line(id, 80, "deposit again");
    EXPECT_TRUE(call("match_bank_reconciliation_line", Json::array({first, journal_line})).get<bool>());
    EXPECT_EQ(line_row(first)["line_type"], "matched");
    EXPECT_TRUE(call("get_bank_reconciliation_candidate_entries", Json::array({account("112")})).empty());
    EXPECT_EQ(error_of([&] { call("match_bank_reconciliation_line", Json::array({second, journal_line})); }),
              "Journal line already matched with another statement line");
    EXPECT_EQ(error_of([&] { call("match_bank_reconciliation_line", Json::array({999, journal_line})); }),
              "Reconciliation line not found");
    EXPECT_TRUE(call("unmatch_bank_reconciliation_line", Json::array({first})).get<bool>());
    EXPECT_EQ(line_row(first)["line_type"], "statement_only");
    EXPECT_TRUE(line_row(first)["matched_journal_line_id"].is_null());
    Json candidates = call("get_bank_reconciliation_candidate_entries", Json::array({account("112")}));
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_DOUBLE_EQ(candidates[0]["net_amount"].get<double>(), 80);
}

// The matcher takes the nearest date, then the most shared words, then the oldest line; never a line twice.
TEST_F(BankingTest, AutomaticMatchingPrefersNearDatesThenSharedWords) {
    int64_t far = bank_line(100, 0, "2026-03-09", "rent march");            // 6 days off: beyond the gap
    int64_t near = bank_line(100, 0, "2026-03-14", "misc");                 // 1 day off
    int64_t worded = bank_line(40, 0, "2026-03-15", "Transfer from Ahmad");  // same day, shares two words
    int64_t plain = bank_line(40, 0, "2026-03-15", "cash");
    bank_line(0, 25, "2026-03-15");
    int64_t id = session();
    int64_t rent = statement_line(id, 100, "rent march");
    int64_t transfer = statement_line(id, 40, "TRANSFER/ahmad");
    int64_t other = statement_line(id, 40, "unknown");
    int64_t withdrawn = statement_line(id, -25, "atm");
    int64_t stray = statement_line(id, 7, "nothing like it");
    Json result = call("auto_match_bank_reconciliation_lines", Json::array({id}));
    EXPECT_EQ(result["examined_lines"], 5);
    EXPECT_EQ(result["matched_lines"], 4);
    EXPECT_EQ(result["open_lines"], 1);
    EXPECT_EQ(line_row(rent)["matched_journal_line_id"], near);
    EXPECT_EQ(line_row(transfer)["matched_journal_line_id"], worded);
    EXPECT_EQ(line_row(other)["matched_journal_line_id"], plain);
    EXPECT_EQ(line_row(withdrawn)["is_cleared"], 1);
    EXPECT_EQ(line_row(stray)["is_cleared"], 0);
    (void)far;
}

TEST_F(BankingTest, FinalisingPostsTheDifferenceOnceWithItsApproval) {
    int64_t manager = add_user("boss", "manager");
    int64_t admin = add_user("root", "admin");
    bank_line(300, 0, "2026-03-14");
    int64_t id = session(0, 0);
    statement_line(id, 320, "statement");  // the bank shows 20 more than the books
    EXPECT_NE(error_of([&] { call("finalize_bank_reconciliation", Json::array({id})); }).find("Manager approval is required"),
              std::string::npos);
    std::string token = request_manager_approval(*db, "bank_reconciliation_post", nullptr, manager);
    ASSERT_TRUE(approve_manager_request(*db, token, admin));
    Json result = call("finalize_bank_reconciliation", Json::array({id, nullptr, token}));
    ASSERT_TRUE(result["posted"].get<bool>());
    EXPECT_DOUBLE_EQ(result["difference"].get<double>(), 20);
    EXPECT_EQ(lines_of(result["entry_id"].get<int64_t>()),
              (std::vector<std::tuple<std::string, double, double, std::string>>{
                  {"112", 20, 0, "Bank reconciliation adjustment"}, {"3199", 0, 20, "Offset reconciliation adjustment"}}));
    Json stored = call("get_bank_reconciliation_sessions")[0];
    EXPECT_EQ(stored["status"], "posted");
    EXPECT_EQ(stored["posted_entry_id"], result["entry_id"]);

    std::string again = request_manager_approval(*db, "bank_reconciliation_post", nullptr, manager);
    ASSERT_TRUE(approve_manager_request(*db, again, admin));
    Json second = call("finalize_bank_reconciliation", Json::array({id, nullptr, again}));
    EXPECT_FALSE(second["posted"].get<bool>());
    EXPECT_EQ(second["message"], "Already posted");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'bank_reconciliation'"), 1);
}

}  // namespace
