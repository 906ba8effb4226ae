// Who may move money and close the books: a cashier works the till, the books need their own rights.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

class CashAccessTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        cashier = Actor::user(call("add_user", {"till1", "pw-till", "Till One", "cashier", 1}).get<int64_t>(), "till1");
    }
    Actor cashier;
};

TEST_F(CashAccessTest, ACashierIsRefusedTheBooksOperationsAndNothingIsWritten) {
    struct Guarded {
        const char* name;
        Json args;
    };
    const Guarded guarded[] = {
        {"create_expense", {"rent", 10, "", 1, 1}},
        {"create_receipt_voucher", {1, 10, 1, 1}},
        {"create_payment_voucher", {1, 10, 1, 1}},
        {"add_cash_transaction", {"in", 10}},
        {"execute_period_close", {"2026-01-01", "2026-01-31"}},
        {"add_fiscal_year", {"FY", "2030-01-01", "2030-12-31"}},
        {"close_fiscal_year", {1}},
        {"add_fixed_asset", {"A", "a", 1, 1, 1, "2026-01-01", 100}},
        {"run_fixed_assets_depreciation", Json::array()},
        {"add_cost_center", {"CC", "c"}},
        {"add_project", {"P", "p"}},
    };
    for (const Guarded& c : guarded) {
        try {
            call_as(cashier, c.name, c.args);
            ADD_FAILURE() << c.name << " was allowed";
        } catch (const PermissionDenied& denied) {
            EXPECT_EQ(denied.code(), "permission_denied") << c.name;
        }
    }
    for (const char* table : {"expenses", "financial_vouchers", "cash_transactions", "period_close_runs",
                              "fixed_assets", "cost_centers", "projects", "journal_entries"})
        EXPECT_EQ(scalar(std::string("SELECT COUNT(*) FROM ") + table).get<int>(), 0) << table;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years").get<int>(), 1);
}

TEST_F(CashAccessTest, ACashierOpensOnlyTheirOwnShift) {
    int64_t other = call("add_user", {"till2", "pw-till2", "Till Two", "cashier", 1}).get<int64_t>();
    int64_t shift = call_as(cashier, "open_shift", {other, 1, 50}).get<int64_t>();
    EXPECT_EQ(scalar("SELECT user_id FROM shifts WHERE id = ?", Json::array({shift})).get<int64_t>(), cashier.user_id);
    EXPECT_EQ(call_as(cashier, "get_active_shift", {other})["id"].get<int64_t>(), shift);
}

}  // namespace
}  // namespace orvessa::testing
