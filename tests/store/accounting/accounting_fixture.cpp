// Accounting fixture helpers.
#include "tests/store/accounting/accounting_fixture.hpp"

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/accounts.hpp"

namespace orvessa::testing {

// Gives accounting tests short ways to build, post and read back journal entries, and checks the
// ledger invariants when a test ends. Accounts are named by code: line turns a code into an id
// through account, post wraps the lines in a request for the journal engine, and lines_of and
// balance read the outcome with SQL. The invariants run before the base tear-down, while the store
// can still be queried, and are skipped if there is no store.
void AccountingTest::TearDown() {
    if (db) expect_ledger_invariants(*db);
    StoreTest::TearDown();
}

int64_t AccountingTest::account(const std::string& code) {
    auto id = get_account_id_by_code(*db, code);
    // A missing code is recorded as a failure but does not stop the test, which goes on with id 0.
    EXPECT_TRUE(id.has_value()) << "no account " << code;
    return id.value_or(0);
}

// A key without an account comes back as 0, so callers cannot tell it from a stored zero.
int64_t AccountingTest::mapped(const std::string& key) { return get_mapping_account_id(*db, key).value_or(0); }

void AccountingTest::unmap(const std::string& key) { set_mapping_account(*db, key, std::nullopt); }

double AccountingTest::balance(const std::string& code) {
    return scalar("SELECT current_balance FROM accounts WHERE code = ?", Json::array({code})).get<double>();
}

JournalLine AccountingTest::line(const std::string& code, double debit, double credit, const std::string& description) {
    JournalLine l;
    l.account_id = account(code);
    l.debit = debit;
    l.credit = credit;
    l.description = description;
    return l;
}

PostedEntry AccountingTest::post(std::vector<JournalLine> lines, const std::string& date) {
    JournalEntryRequest request;
    request.entry_date = date;
    request.description = "test";
    request.lines = std::move(lines);
    return create_journal_entry(*db, request);
}

std::vector<std::tuple<std::string, double, double, std::string>> AccountingTest::lines_of(int64_t entry_id) {
    std::vector<std::tuple<std::string, double, double, std::string>> out;
    // Ordering by line id gives the order of insertion, which lets tests index the result.
    for (const Json& row : query("SELECT a.code, l.debit, l.credit, l.description FROM journal_entry_lines l "
                                 "JOIN accounts a ON a.id = l.account_id WHERE l.entry_id = ? ORDER BY l.id",
                                 Json::array({entry_id})))
        out.emplace_back(row["code"].get<std::string>(), row["debit"].get<double>(), row["credit"].get<double>(),
                         row["description"].get<std::string>());
    return out;
}

int64_t AccountingTest::add_user(const std::string& username, const std::string& role) {
    // The 'x' is no valid hash, so such a user can act in a test but not log in with a password.
    conn().execute("INSERT INTO users (username, password_hash, full_name, role) VALUES (?, 'x', ?, ?)",
                   Json::array({username, username, role}));
    return conn().last_insert_rowid();
}

}  // namespace orvessa::testing
