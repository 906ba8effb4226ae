// Fixture for accounting tests: account and mapping shortcuts, a one-call poster, and the ledger
// invariants checked after every test.
#pragma once
#include <string>
#include <tuple>
#include <vector>

#include "store/accounting/journal.hpp"
#include "tests/store/accounting/ledger_invariants.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {

class AccountingTest : public StoreTest {
protected:
    void TearDown() override;

    int64_t account(const std::string& code);
    int64_t mapped(const std::string& key);
    void unmap(const std::string& key);
    double balance(const std::string& code);
    JournalLine line(const std::string& code, double debit, double credit, const std::string& description = "");
    PostedEntry post(std::vector<JournalLine> lines, const std::string& date = "2026-03-15");
    // Lines of an entry as (account code, debit, credit, description), in posting order.
    std::vector<std::tuple<std::string, double, double, std::string>> lines_of(int64_t entry_id);
    int64_t add_user(const std::string& username, const std::string& role);
};

}  // namespace orvessa::testing
