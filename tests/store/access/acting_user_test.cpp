// The user a money movement is recorded under: a logged-in caller is always itself, whatever user id it names;
// only the local owner may record a movement under another user.
#include <gtest/gtest.h>

#include <functional>

#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

// Checks whose id is stored when a call names a user: each operation in the table runs twice with
// the same named cashier, once as the logged-in administrator and once as the local owner. SetUp
// creates the records the arguments refer to, and the newest row of the operation's table then
// shows the user recorded.
class ActingUserTest : public AccountingTest {
protected:
    void SetUp() override {
        AccountingTest::SetUp();
        admin = Actor::user(scalar("SELECT id FROM users WHERE username = 'admin'").get<int64_t>(), "admin");
        other = call("add_user", {"till1", "pw-till", "Till One", "cashier", 1}).get<int64_t>();
        ledger = account("112");
        bank = call("add_bank_account", Json::array({"بنك", ledger})).get<int64_t>();
        customer = call("add_customer", Json::array({"زبون"})).get<int64_t>();
    }

public:
    // Public because the lambdas in the test reach these through an ActingUserTest reference; the
    // test's class is derived from it, and protected access does not extend to a base reference.
    Actor admin;
    int64_t other = 0;
    int64_t ledger = 0;  // the bank's ledger account
    int64_t bank = 0;
    int64_t customer = 0;
};

// args is a function because the named user sits at a different position in each operation's
// arguments; table and user_column say where the recorded id ends up.
struct Recorded {
    const char* operation;
    std::function<Json(const ActingUserTest&, int64_t named)> args;
    const char* table;
    const char* user_column;
};

TEST_F(ActingUserTest, ALoggedInCallerIsRecordedAsItselfAndTheOwnerMayNameAUser) {
    const Recorded cases[] = {
        {"add_cash_transaction", [](const ActingUserTest&, int64_t named) { return Json::array({"in", 10, "x", named}); },
         "cash_transactions", "user_id"},
        {"add_bank_transaction",
         [](const ActingUserTest& t, int64_t named) {
             return Json::array({t.bank, "2026-03-10", "deposit", 10, nullptr, nullptr, nullptr, named});
         },
         "bank_transactions", "user_id"},
        {"start_bank_reconciliation",
         [](const ActingUserTest& t, int64_t named) {
             return Json::array({t.ledger, "2026-03-15", 0, 0, named});
         },
         "bank_reconciliation_sessions", "created_by"},
        {"create_receipt_voucher",
         [](const ActingUserTest& t, int64_t named) { return Json::array({t.customer, 10, named, 1}); },
         "financial_vouchers", "user_id"},
    };
    for (const Recorded& c : cases) {
        // The highest id is the row just written, so this must be read straight after each call.
        std::string recorded = std::string("SELECT ") + c.user_column + " FROM " + c.table + " ORDER BY id DESC LIMIT 1";
        call_as(admin, c.operation, c.args(*this, other));
        EXPECT_EQ(scalar(recorded), admin.user_id) << c.operation << " as the administrator";
        // Same arguments as above, so only the caller differs: now the named cashier must be
        // stored.
        call(c.operation, c.args(*this, other));
        EXPECT_EQ(scalar(recorded), other) << c.operation << " as the local owner";
    }
}

}  // namespace
