// Invoice status: only the documented states and moves; a posted sale is cancelled only by a void that takes
// its stock, money and entries back in one transaction, with a manager's approval and an audit record.
#include <nlohmann/json.hpp>

#include "tests/store/sales/sales_fixture.hpp"
#include "tests/support/refusals.hpp"

namespace orvessa::testing {
namespace {

// Both tests work by comparison: they take a state() snapshot, make calls that must be refused,
// and require the same snapshot afterwards. The sales are made as the default caller, while status
// changes and voids go through the till and boss actors, so that audit rows can be counted per
// user.
class InvoiceStatusTest : public StockedSalesTest {
protected:
    void SetUp() override {
        StockedSalesTest::SetUp();
        till = Actor::user(call("add_user", {"till", "pw-till", "Till", "cashier", 1}).get<int64_t>(), "till");
        boss = Actor::user(call("add_user", {"boss", "pw-boss", "Boss", "admin", 1}).get<int64_t>(), "boss");
        customer = add_customer("منى");
    }
    // What a refusal must leave as it was.
    Json state(int64_t id) {
        // TOTAL gives 0.0 on an empty table where SUM would give NULL, so the snapshot compares
        // cleanly even before any drawer row exists. An effect that is not in this array is not
        // checked by the refusal loops.
        return Json::array({invoice(id)["status"], branch_qty(tea, 1), scalar("SELECT TOTAL(amount) FROM drawer_transactions"),
                            scalar("SELECT COUNT(*) FROM journal_entries"), scalar("SELECT COUNT(*) FROM returns"),
                            customer_balance(customer)});
    }
    // The till asks for an approval naming one invoice, the boss approves the token that comes
    // back, and void_as then presents it.
    std::string approval(int64_t invoice_id) {
        const std::string token =
            call_as(till, "request_manager_approval", {"invoice_void", {{"invoice_id", invoice_id}}}).get<std::string>();
        // ASSERT_EQ cannot be used here, because it returns without a value and this helper
        // returns a string; a failed approval is reported and the token still goes back.
        EXPECT_EQ(call_as(boss, "approve_manager_request", {token, boss.user_id}), true);
        return token;
    }
    // The token is Json rather than a string so that a test can pass null for an approval that was
    // not given.
    Json void_as(const Actor& actor, int64_t id, Json token) {
        return call_as(actor, "void_invoice", Json::array(), {{"invoice_id", id}, {"approval_token", token}});
    }
    Actor till, boss;
    int64_t customer = 0;
};

TEST_F(InvoiceStatusTest, OnlyDocumentedMovesAreTakenAndARefusalChangesNothing) {
    const int64_t posted = sale(Json::array({line(tea, 2, 10)}), 20).get<int64_t>();
    const int64_t draft = sale(Json::array({line(tea, 1, 10)}), 10, {{"is_posted", false}}).get<int64_t>();
    // Taken after both sales, so only the refused calls below could make a difference.
    const Json before = state(posted);
    struct Case {
        int64_t id;
        const char* status;
        const char* code;
    };
    // A word that is no status at all gets invalid_invoice_status; a real status reached by a
    // wrong move gets invalid_status_transition, or void_required while the goods of a posted sale
    // are still out.
    for (const Case& c : {Case{posted, "cancelled", "void_required"}, Case{posted, "returned", "void_required"},
                          Case{posted, "void-by-cashier", "invalid_invoice_status"}, Case{posted, "draft", "invalid_status_transition"},
                          Case{draft, "completed", "invalid_status_transition"}, Case{draft, "returned", "invalid_status_transition"}}) {
        EXPECT_EQ(refusal_code([&] { call_as(till, "update_invoice_status", {c.id, c.status}); }), c.code) << c.status;
        EXPECT_EQ(state(posted), before) << c.status;
    }
    EXPECT_EQ(refusal_code([&] { call_as(till, "update_invoice_shipping", {posted, "lost-in-van"}); }), "invalid_shipping_status");
    // An unknown invoice id is answered with false, not with a refusal.
    EXPECT_EQ(call_as(till, "update_invoice_status", {987654, "cancelled"}), false);

    // A draft moved nothing: it closes as it is. A posted invoice whose goods all came back closes too.
    EXPECT_EQ(call_as(till, "update_invoice_status", {draft, "cancelled"}), true);
    // Both units sold come back, 2 x 10 = 20, which is what turns the earlier void_required for
    // "returned" into an accepted move.
    call("create_return", Json::array(),
         {{"invoice_id", posted}, {"branch_id", 1}, {"user_id", 1}, {"customer_id", nullptr},
          {"items", {line(tea, 2, 10)}}, {"total", 20}, {"refund_method", "cash"}});
    EXPECT_EQ(call_as(till, "update_invoice_status", {posted, "returned"}), true);
    EXPECT_EQ(invoice(posted)["status"], "returned");
    // Two accepted moves, two rows: the refused calls and the unknown id wrote none under this
    // action.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE action = 'INVOICE_STATUS' AND user_id = ?", {till.user_id}), 2);
}

TEST_F(InvoiceStatusTest, AVoidNeedsTheManagersApprovalOfThatInvoiceAndTakesTheSaleBackWhole) {
    const int64_t cash = sale(Json::array({line(tea, 3, 10)}), 30).get<int64_t>();
    // 20 sold and 5 paid leave 15 on the customer's account.
    const int64_t credit =
        sale(Json::array({line(tea, 2, 10)}), 20, {{"customer_id", customer}, {"paid_amount", 5}, {"payment_method", "credit"}})
            .get<int64_t>();
    const Json before = state(cash);
    // Approved for the credit sale but first tried on the cash sale, so the loop must run before
    // the credit sale is voided.
    const std::string for_credit = approval(credit);
    const std::string unapproved =
        call_as(till, "request_manager_approval", {"invoice_void", {{"invoice_id", cash}}}).get<std::string>();
    struct Case {
        Json token;
        const char* code;
    };
    // A request nobody approved and a token that does not exist give the same code; an approved
    // token for another invoice gives its own.
    for (const Case& c : {Case{nullptr, "approval_required"}, Case{unapproved, "approval_failed"},
                          Case{for_credit, "approval_mismatch"}, Case{"no-such-token", "approval_failed"}}) {
        EXPECT_EQ(refusal_code([&] { void_as(till, cash, c.token); }), c.code) << c.token.dump();
        EXPECT_EQ(state(cash), before) << c.token.dump();
    }
    // The mismatch rolled back with the void: the credit sale's approval is still there to use.
    Json voided = void_as(till, credit, for_credit);
    EXPECT_EQ(voided["status"], "cancelled");
    EXPECT_EQ(invoice(credit)["status"], "cancelled");
    EXPECT_DOUBLE_EQ(customer_balance(customer), -5) << "the unpaid 15 is taken off the account, the 5 paid stays as credit";
    EXPECT_DOUBLE_EQ(scalar("SELECT TOTAL(amount) FROM drawer_transactions").get<double>(), 30) << "no cash paid out";

    // A fresh approval, since the earlier request for this invoice was left unapproved.
    Json second = void_as(till, cash, approval(cash));
    EXPECT_TRUE(second["return_id"].is_number_integer());
    // 50 less 3 and 2 sold, plus the same 2 and 3 taken back.
    EXPECT_DOUBLE_EQ(branch_qty(tea, 1), 50);
    EXPECT_DOUBLE_EQ(scalar("SELECT TOTAL(amount) FROM drawer_transactions").get<double>(), 0) << "the cash went back";
    // The audit rows stand under the till that made the void, not under the boss who approved it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE action = 'INVOICE_VOID' AND user_id = ?", {till.user_id}), 2);
    // The approval is valid this time, so the refusal can come only from the invoice being closed.
    EXPECT_EQ(refusal_code([&] { void_as(till, cash, approval(cash)); }), "invoice_already_closed");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'return'"), 4) << "sale and cost reversed for both";
}

}  // namespace
}  // namespace orvessa::testing
