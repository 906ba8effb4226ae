// Manager approvals: tokens, who may decide, expiry, single use and the required actions.
#include <gtest/gtest.h>

#include "store/access/permissions.hpp"
#include "store/approvals/manager_approvals.hpp"
#include "store/core/errors.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

class ApprovalsTest : public AccountingTest {
protected:
    void SetUp() override {
        AccountingTest::SetUp();
        cashier = add_user("cashier1", "cashier");
        manager = add_user("boss", "manager");
        admin = add_user("root", "admin");
    }
    std::string approved_token(const std::string& action) {
        std::string token = request_manager_approval(*db, action, {{"note", "إقفال"}}, cashier, 30);
        EXPECT_TRUE(approve_manager_request(*db, token, admin));
        return token;
    }
    std::string enforcement_failure(const std::string& action, const std::optional<std::string>& token) {
        try {
            enforce_manager_approval(*db, action, token);
        } catch (const UserError& error) {
            return error.what();
        }
        return "";
    }
    int64_t cashier = 0, manager = 0, admin = 0;
};

TEST_F(ApprovalsTest, TokenIsThirtyTwoUrlSafeCharactersAndThePayloadKeepsArabic) {
    std::string token = request_manager_approval(*db, " period_close ", {{"note", "إقفال"}}, cashier, 0);
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    Json row = get_manager_approvals(*db, std::string(" PENDING "), std::string("period_close"), 10)[0];
    EXPECT_EQ(row["expires_at"], "2026-03-15 01:31:00");  // a time to live of 0 lives one minute
    EXPECT_NE(row["payload_json"].get<std::string>().find("إقفال"), std::string::npos);
}

TEST_F(ApprovalsTest, OnlyAnAuthorisedOtherPersonMayDecide) {
    std::string token = request_manager_approval(*db, "period_close", nullptr, manager, 30);
    EXPECT_THROW(approve_manager_request(*db, token, cashier), UserError);
    EXPECT_THROW(approve_manager_request(*db, token, manager), UserError);  // the requester
    EXPECT_THROW(approve_manager_request(*db, token, std::nullopt), UserError);
    update_role_permission(*db, "cashier", "manager_approve_risky_actions", true);
    EXPECT_TRUE(approve_manager_request(*db, token, cashier, false, std::string("لا")));
    EXPECT_FALSE(approve_manager_request(*db, token, admin));  // no longer pending
    Json row = get_manager_approvals(*db, std::nullopt, std::nullopt, 1)[0];
    EXPECT_EQ(row["status"], "rejected");
    EXPECT_EQ(row["reason"], "لا");
}

TEST_F(ApprovalsTest, ATokenServesOnceAndOnlyForItsAction) {
    std::string token = approved_token("period_close");
    EXPECT_EQ(enforcement_failure("production_cancel", token),
              "Manager approval failed: Approval token action mismatch");
    EXPECT_EQ(enforcement_failure("period_close", token), "");
    EXPECT_EQ(enforcement_failure("period_close", token), "Manager approval failed: Approval status is 'consumed'");
    EXPECT_EQ(enforcement_failure("period_close", std::nullopt),
              "Manager approval is required for 'period_close'. Request approval first, then retry with approval "
              "token.");
    EXPECT_EQ(enforcement_failure("period_close", std::string("nope")),
              "Manager approval failed: Approval token not found");
    EXPECT_EQ(enforcement_failure("print_label", std::nullopt), "");
}

TEST_F(ApprovalsTest, ExpiredTokensAreMarkedWhenValidatedOrListed) {
    std::string token = approved_token("invoice_reset");
    std::string pending = request_manager_approval(*db, "invoice_reset", nullptr, cashier, 5);
    test_clock->advance(std::chrono::minutes(31));
    auto [valid, message] = validate_manager_approval(*db, token, std::nullopt, false);
    EXPECT_FALSE(valid);
    EXPECT_EQ(message, "Approval token expired");
    Json rows = get_manager_approvals(*db, std::nullopt, std::nullopt, 100);
    for (const Json& row : rows) EXPECT_EQ(row["status"], "expired");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM manager_approvals WHERE status = 'expired'").get<int>(), 2);
}

TEST_F(ApprovalsTest, TheSettingAddsActionsButCannotRemoveBuiltInOnes) {
    EXPECT_FALSE(is_manager_approval_required(*db, "gemini_add_product"));
    db->set_setting("manager_approval_required_actions", "invoice_reset, gemini_add_product");
    EXPECT_TRUE(is_manager_approval_required(*db, "gemini_add_product"));
    EXPECT_TRUE(is_manager_approval_required(*db, "period_close"));
    EXPECT_TRUE(call("is_manager_approval_required", Json::array({"inventory_control_adjustment"})).get<bool>());
}

TEST_F(ApprovalsTest, ValidationThroughTheStoreReturnsThePair) {
    std::string token = approved_token("period_close");
    Json result = call("validate_manager_approval", Json::array({token, "period_close", true}));
    EXPECT_TRUE(result[0].get<bool>());
    EXPECT_EQ(result[1]["status"], "consumed");
}

}  // namespace
