// Fixture of the cash tests: a cashier, parties and shortcuts, with the books' invariants checked after each test.
#pragma once
#include <string>

#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {

// Entries balance, running balances and the trial balance agree, party balances equal their ledgers, and the
// live (incremental) audit equals a full recomputation.
void expect_books_invariants(Database& db);

class CashTest : public SalesTest {
protected:
    void SetUp() override;
    void TearDown() override;

    Json drawer_move(const std::string& type, double amount, const std::string& currency = "ILS", double rate = 1.0);
    int64_t open_shift(double float_cash);
    Json close_shift(int64_t shift_id, double counted);
    int64_t add_supplier(const std::string& name);
    int64_t count(const std::string& table) {
        return scalar("SELECT COUNT(*) FROM " + table).get<int64_t>();
    }
    // An active bank account mirrored by a new ledger account under the bank.
    int64_t add_bank_account(const std::string& name);

    int64_t cashier = 0;
};

}  // namespace orvessa::testing
