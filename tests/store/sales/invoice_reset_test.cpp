// reset_invoices: the approval, all-or-nothing, referring rows, kept id counters and an archive of every generation.
#include <nlohmann/json.hpp>

#include "store/approvals/manager_approvals.hpp"
#include "store/core/errors.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

// Sets up what a reset has to deal with: a cash invoice with a return pointing at it, and a credit
// invoice with two payment splits and a check. Of the 20 on credit, 5 in cash and a check of 5 are
// collected, so the customer still owes 10.
class InvoiceResetTest : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        tea = add_product("شاي", "100", {{"stock_qty", 50}});
        customer = add_customer("رامي");
        // The clerk asks for the approval and user 1 grants it, so requester and approver are
        // different people.
        clerk = add_user("clerk", 1);
        first = sale(Json::array({line(tea, 1, 10)}), 10).get<int64_t>();
        second = sale(Json::array({line(tea, 2, 10)}), 20,
                      {{"customer_id", customer}, {"paid_amount", 0}, {"payment_method", "credit"}})
                     .get<int64_t>();
        call("register_customer_mixed_collection", Json::array({customer, 1, 1}),
             {{"cash_amount", 5},
              {"checks", Json::array({{{"check_number", "1"}, {"bank_name", "B"}, {"amount", 5}, {"due_date", "2026-04-01"}}})},
              {"reference_type", "invoice"},
              {"reference_id", second}});
        conn().execute("INSERT INTO returns (return_number, invoice_id, total) VALUES ('RT-1', ?, 10)",
                       Json::array({first}));
    }
    // A reset uses up its token, so each one needs a fresh call. EXPECT_TRUE is used because the
    // ASSERT macros cannot be used in a function that returns a value.
    std::string approved_token() {
        std::string token = request_manager_approval(*db, "invoice_reset", Json::object(), clerk);
        EXPECT_TRUE(approve_manager_request(*db, token, 1));
        return token;
    }
    int64_t tea = 0, customer = 0, clerk = 0, first = 0, second = 0;
};

TEST_F(InvoiceResetTest, WithoutApprovalNothingIsDeleted) {
    try {
        call("reset_invoices", Json::array({true}));
        FAIL();
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(),
                     "Manager approval is required for 'invoice_reset'. Request approval first, then retry with "
                     "approval token.");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 2);
    EXPECT_EQ(call("get_archived_invoices_count"), 0);
}

TEST_F(InvoiceResetTest, ResetArchivesDetachesAndKeepsTheIdCounters) {
    std::string token = approved_token();
    // Passing the clerk's id makes the audit row below name the clerk, not the manager who
    // approved.
    EXPECT_EQ(call("reset_invoices", Json::array({true, token, clerk})), true);
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices") + count("SELECT COUNT(*) FROM invoice_items") +
                  count("SELECT COUNT(*) FROM invoice_payment_splits"),
              0);
    EXPECT_EQ(call("get_archived_invoices_count"), 2);
    // Each of the two invoices had one line, so two lines reach the archive.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_items_archive"), 2);
    // The return and the check outlive their invoices; only their link is set to null.
    EXPECT_TRUE(scalar("SELECT invoice_id FROM returns").is_null());
    EXPECT_TRUE(scalar("SELECT invoice_id FROM checks").is_null());
    Json audit = query("SELECT user_id, description FROM audit_logs WHERE action = 'SYSTEM_RESET'");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["user_id"], clerk);
    EXPECT_EQ(audit[0]["description"], "إعادة تهيئة كافة الفواتير في النظام");
    EXPECT_EQ(scalar("SELECT status FROM manager_approvals"), "consumed");
    // The ledgers of the deleted invoices stay as they were.
    EXPECT_DOUBLE_EQ(customer_balance(customer), 10);

    int64_t next = sale(Json::array({line(tea, 1, 10)}), 10).get<int64_t>();
    // Ids are not handed out again after the reset, so a new invoice cannot share an id with an
    // archived one.
    EXPECT_GT(next, second);
    EXPECT_EQ(call("reset_invoices", Json::array({true, approved_token()})), true);
    // The second reset adds to the archive instead of replacing it: 2 + 1 = 3.
    EXPECT_EQ(call("get_archived_invoices_count"), 3);
}

TEST_F(InvoiceResetTest, ResetThatCannotFinishChangesNothingAndKeepsTheApproval) {
    // A row that must keep its invoice: the reset cannot detach it, so it must not start deleting either.
    conn().exec("CREATE TABLE pinned_documents (invoice_id INTEGER NOT NULL REFERENCES invoices(id))");
    conn().execute("INSERT INTO pinned_documents VALUES (?)", Json::array({first}));
    std::string token = approved_token();
    // Only the fact that the reset fails matters here, so the kind of exception is left open.
    EXPECT_ANY_THROW(call("reset_invoices", Json::array({true, token})));
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 2);
    // The two splits are the cash and the check from SetUp; both must survive.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_payment_splits"), 2);
    EXPECT_EQ(call("get_archived_invoices_count"), 0);
    // The return still points at its invoice, so any detaching done before the failure was undone
    // too.
    EXPECT_EQ(scalar("SELECT invoice_id FROM returns"), first);
    // The approval is still "approved", not "consumed": spending it belongs to the same
    // all-or-nothing step as the deletion.
    EXPECT_EQ(scalar("SELECT status FROM manager_approvals"), "approved");
}

}  // namespace
}  // namespace orvessa::testing
