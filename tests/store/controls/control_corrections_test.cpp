// Corrections of the control accounts and the approvals that guard them: who may approve, a token spent once
// and only by a call that succeeded, the administrator's own standing for the automatic reconciliation.
#include <gtest/gtest.h>

#include "store/approvals/manager_approvals.hpp"
#include "store/core/errors.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

// Runs the automatic reconciliation, the manual inventory adjustment, the strict rebuild and the
// approval calls as different users, and checks both what was posted and what became of the token.
// SetUp leaves a cashier, a manager and an administrator whose ids the tests act under. A typical
// test opens a gap by writing a customer or product row directly, gets a token requested by one
// user and approved by another, then passes it to the correction. Refusals are recognised by
// fragments of their message, so rewording an error in the engine breaks these tests.
class ControlCorrectionsTest : public AccountingTest {
protected:
    void SetUp() override {
        AccountingTest::SetUp();
        cashier = add_user("cashier1", "cashier");
        manager = add_user("boss", "manager");
        admin = add_user("root", "admin");
    }
    static Actor as(int64_t id) { return Actor::user(id, "u" + std::to_string(id)); }
    // Customers owing 1,000 while receivables net 950.
    void receivables_gap_of_50() {
        conn().execute("INSERT INTO customers (name, balance) VALUES ('c', 1000)", Json::array());
        post({line("113", 950, 0), line("41", 0, 950)});
    }
    // 10 pieces at cost 4 that the ledger never saw.
    void inventory_gap_of_40() {
        conn().execute("INSERT INTO products (name, sell_price, stock_qty, cost_price) VALUES ('p', 9, 10, 4)",
                       Json::array());
    }
    // Requests as one user and approves as the administrator, because a requester cannot approve
    // their own request; the requester passed in must therefore be someone else. The approval is
    // checked with EXPECT since gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    std::string token_for(const std::string& action, int64_t requester) {
        std::string token =
            call_as(as(requester), "request_manager_approval", Json::array({action})).get<std::string>();
        EXPECT_TRUE(call_as(as(admin), "approve_manager_request", Json::array({token, admin})).get<bool>());
        return token;
    }
    // A null token means the caller brings no approval. The tolerance of 1 lies well below the
    // gaps of 50 and 40 made above, so either one is enough to call for a posting.
    Json reconcile_as(int64_t user, Json token = nullptr) {
        return call_as(as(user), "auto_reconcile_control_accounts", Json::array(),
                       {{"tolerance", 1.0}, {"approval_token", token}});
    }
    std::string status_of(const std::string& token) {
        return scalar("SELECT status FROM manager_approvals WHERE approval_token = ?", Json::array({token}))
            .get<std::string>();
    }
    int64_t entries() { return scalar("SELECT COUNT(*) FROM journal_entries").get<int64_t>(); }
    // Turns a UserError into its message so that a test can look for a fragment of it. Other
    // exceptions are not caught here and fail the test that called.
    std::string refusal(const std::function<void()>& action) {
        try {
            action();
        } catch (const UserError& error) {
            return error.what();
        }
        return "";
    }
    int64_t cashier = 0, manager = 0, admin = 0;
};

TEST_F(ControlCorrectionsTest, AnAdministratorReconcilesWithoutATokenAManagerIsRefused) {
    receivables_gap_of_50();
    // Counted after the gap is made, since making it posts an entry of its own; the refused call
    // must leave this number as it is.
    int64_t before = entries();
    EXPECT_NE(refusal([&] { reconcile_as(manager); }).find("Manager approval is required for 'inventory_control_adjustment'"),
              std::string::npos);
    EXPECT_EQ(entries(), before);

    Json result = reconcile_as(admin);
    ASSERT_TRUE(result["posted"].get<bool>());
    // Customers owe 1,000 and account 113 holds 950, so 113 is debited the missing 50 and 3199
    // takes the other side.
    EXPECT_EQ(lines_of(result["entry_id"].get<int64_t>()),
              (std::vector<std::tuple<std::string, double, double, std::string>>{
                  {"113", 50, 0, "تسوية ذمم مدينة مع سجل العملاء"},
                  {"3199", 0, 50, "مقابل تسوية الذمم (حساب تسويات رقابية)"}}));
    EXPECT_DOUBLE_EQ(result["reconciliation_before"]["receivables_gap"].get<double>(), 50);
    EXPECT_DOUBLE_EQ(result["reconciliation_after"]["receivables_gap"].get<double>(), 0);
    EXPECT_FALSE(reconcile_as(admin)["posted"].get<bool>());  // nothing left above the tolerance
}

TEST_F(ControlCorrectionsTest, AManagersTokenServesOnceForTheReconciliation) {
    receivables_gap_of_50();
    inventory_gap_of_40();
    std::string token = token_for("inventory_control_adjustment", manager);
    Json result = reconcile_as(manager, token);
    ASSERT_TRUE(result["posted"].get<bool>());
    // Both gaps go into one entry with two lines each: 50 for the receivables and 40 for the
    // inventory, each against its counterpart.
    EXPECT_EQ(lines_of(result["entry_id"].get<int64_t>()).size(), 4u);
    EXPECT_DOUBLE_EQ(result["reconciliation_after"]["inventory_gap"].get<double>(), 0);
    EXPECT_EQ(status_of(token), "consumed");
    // The first call has already closed the inventory gap, yet the second is still refused for its
    // token: a spent token is not excused by there being little or nothing to post.
    EXPECT_NE(refusal([&] { reconcile_as(manager, token); }).find("Approval status is 'consumed'"), std::string::npos);
}

TEST_F(ControlCorrectionsTest, AFailedCorrectionLeavesItsTokenUsable) {
    receivables_gap_of_50();
    std::string token = token_for("inventory_control_adjustment", manager);
    // Renaming the codes hides the three accounts from a lookup by code while their rows and ids
    // stay, so the correction finds no account for its balancing side. All three must go, as the
    // refusal names them together as alternatives.
    conn().execute("UPDATE accounts SET code = 'x' || code WHERE code IN ('3199', '31', '3')", Json::array());
    EXPECT_NE(refusal([&] { reconcile_as(manager, token); }).find("3199/31/3"), std::string::npos);
    EXPECT_EQ(status_of(token), "approved");
    // Drops the leading letter again, so 'x3199' is back to '3199', and the same token can be
    // tried a second time.
    conn().execute("UPDATE accounts SET code = substr(code, 2) WHERE code IN ('x3199', 'x31', 'x3')", Json::array());
    EXPECT_TRUE(reconcile_as(manager, token)["posted"].get<bool>());
    EXPECT_EQ(status_of(token), "consumed");
}

TEST_F(ControlCorrectionsTest, ATokenForAnotherActionIsRefused) {
    receivables_gap_of_50();
    std::string token = token_for("period_close", manager);
    EXPECT_NE(refusal([&] { reconcile_as(manager, token); }).find("Approval token action mismatch"), std::string::npos);
    // The mismatch does not cost the token its approval; it still stands for the action it was
    // requested for.
    EXPECT_EQ(status_of(token), "approved");
}

TEST_F(ControlCorrectionsTest, TheInventoryAdjustmentPreviewsAndPostsTheGapWithItsApproval) {
    inventory_gap_of_40();
    Json preview = call("build_inventory_control_adjustment_preview");
    ASSERT_TRUE(preview["available"].get<bool>());
    // Ten pieces at cost 4 make 40, against a ledger holding nothing for them, so the stock
    // account 114 is debited the whole amount.
    EXPECT_DOUBLE_EQ(preview["gap"].get<double>(), 40);
    EXPECT_EQ(preview["lines"][0]["account_code"], "114");
    EXPECT_DOUBLE_EQ(preview["lines"][0]["debit"].get<double>(), 40);
    EXPECT_EQ(preview["lines"][1]["account_code"], "3199");

    // The manual correction asks every caller for a token, administrators too.
    EXPECT_NE(refusal([&] { call_as(as(admin), "post_inventory_control_adjustment"); }).find("Manager approval"),
              std::string::npos);
    std::string token = token_for("inventory_control_adjustment", manager);
    Json posted = call_as(as(manager), "post_inventory_control_adjustment", Json::array(),
                          {{"approval_token", token}, {"notes", "  جرد  "}});
    ASSERT_TRUE(posted["posted"].get<bool>());
    // The note is trimmed and appended to the fixed description after a bar.
    EXPECT_EQ(scalar("SELECT description FROM journal_entries WHERE id = ?", Json::array({posted["entry_id"]})),
              "قيد تسوية فرق المخزون الرقابي | جرد");
    EXPECT_DOUBLE_EQ(posted["after"]["inventory_gap"].get<double>(), 0);

    // Nothing left to post: the call succeeds with nothing done, and its token is spent with it.
    std::string second = token_for("inventory_control_adjustment", manager);
    Json idle = call_as(as(manager), "post_inventory_control_adjustment", Json::array(), {{"approval_token", second}});
    EXPECT_FALSE(idle["posted"].get<bool>());
    EXPECT_FALSE(idle["preview"]["available"].get<bool>());
    EXPECT_EQ(status_of(second), "consumed");
}

TEST_F(ControlCorrectionsTest, TheStrictRebuildReconcilesFromTheRebuiltPartyBalances) {
    // The customer's balance says 1,000 but their ledger says 700: the rebuild trusts the ledger.
    conn().execute("INSERT INTO customers (name, balance) VALUES ('c', 1000)", Json::array());
    // Read before the next insert, which would replace it with the transaction's own id.
    int64_t id = conn().last_insert_rowid();
    conn().execute("INSERT INTO customer_transactions (customer_id, transaction_type, amount) VALUES (?, 'sale', 700)",
                   Json::array({id}));
    Json result = call_as(as(admin), "run_strict_rebuild_and_reconcile", Json::array(), {{"tolerance", 0.01}});
    // The figures called "before" are taken once the party balances are rebuilt but before the
    // correction: 700 from the customer's ledger against an empty account 113, not the 1,000 first
    // stored.
    EXPECT_DOUBLE_EQ(result["before"]["receivables_gap"].get<double>(), 700);
    ASSERT_TRUE(result["reconcile"]["posted"].get<bool>());
    EXPECT_DOUBLE_EQ(result["after"]["receivables_gap"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(balance("113"), 700);
}

// Who may decide, see and spend approvals when calling through the store.
TEST_F(ControlCorrectionsTest, ApprovalsAreDecidedAndListedOnlyByOthersWhoMayApprove) {
    std::string token = call_as(as(manager), "request_manager_approval", Json::array({"period_close"})).get<std::string>();
    EXPECT_THROW(call_as(as(cashier), "approve_manager_request", Json::array({token, admin})), PermissionDenied);
    // The approver is whoever acts, not the id named: a manager naming the administrator is still the requester.
    EXPECT_THROW(call_as(as(manager), "approve_manager_request", Json::array({token, admin})), UserError);
    // Neither the cashier's attempt nor the manager's own has moved the request on.
    EXPECT_EQ(status_of(token), "pending");
    EXPECT_THROW(call_as(as(cashier), "get_manager_approvals"), PermissionDenied);
    EXPECT_EQ(call_as(as(manager), "get_manager_approvals")[0]["approval_token"], token);
    // The administrator acts but names the manager; approved_by must still record the
    // administrator, which shows that the id argument does not decide who approved.
    EXPECT_TRUE(call_as(as(admin), "approve_manager_request", Json::array({token, manager})).get<bool>());
    EXPECT_EQ(scalar("SELECT approved_by FROM manager_approvals WHERE approval_token = ?", Json::array({token})), admin);
    // Looking at a token does not spend it; only its own operation may.
    EXPECT_THROW(call_as(as(cashier), "validate_manager_approval", Json::array({token, "period_close", true})),
                 PermissionDenied);
    EXPECT_TRUE(call_as(as(cashier), "validate_manager_approval", Json::array({token}))[0].get<bool>());
    EXPECT_EQ(status_of(token), "approved");
}

}  // namespace
