// Expenses: the expense, its drawer movement and its entry are written together or not at all.
#include <gtest/gtest.h>

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/accounts.hpp"
#include "store/core/errors.hpp"
#include "tests/store/cash/cash_fixture.hpp"

using namespace orvessa;
using orvessa::testing::CashTest;

namespace {

class ExpenseTest : public CashTest {
protected:
    Json expense(const std::string& category, double amount, const std::string& description = "",
                 Json extra = Json::object()) {
        Json kwargs = {{"category", category}, {"amount", amount}, {"description", description},
                       {"user_id", cashier},    {"branch_id", 1}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("create_expense", Json::array(), kwargs);
    }
    std::vector<std::tuple<std::string, double, double>> lines(int64_t expense_id) {
        return entry_lines("expense", expense_id, "قيد مصروف - ");
    }
};

TEST_F(ExpenseTest, ACategoryWithItsOwnMappingPostsToItsAccount) {
    set_mapping_account(*db, "expense_rent", get_account_id_by_code(*db, "52"));
    int64_t shift = open_shift(500);
    int64_t id = expense("rent", 120, "إيجار آذار").get<int64_t>();
    using Line = std::tuple<std::string, double, double>;
    EXPECT_EQ(lines(id), (std::vector<Line>{{"52", 120, 0}, {"111", 0, 120}}));
    Json movement = query("SELECT * FROM drawer_transactions WHERE reference_type = 'expense'")[0];
    EXPECT_DOUBLE_EQ(movement["amount"].get<double>(), -120);
    EXPECT_EQ(movement["notes"], "مصروف (rent): إيجار آذار");
    EXPECT_EQ(movement["shift_id"].get<int64_t>(), shift);
    EXPECT_EQ(scalar("SELECT description FROM journal_entries WHERE reference_type = 'expense'"), "قيد مصروف - إيجار آذار");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE table_name = 'expenses' AND action = 'CREATE'").get<int>(), 1);
}

TEST_F(ExpenseTest, AForeignCurrencyExpensePostsItsBaseAmountWithTheCategoryAsText) {
    set_mapping_account(*db, "pos_expenses", get_account_id_by_code(*db, "52"));
    int64_t id = expense("fuel", 10, "", {{"currency_code", "USD"}, {"exchange_rate", 3.7}}).get<int64_t>();
    using Line = std::tuple<std::string, double, double>;
    EXPECT_EQ(lines(id), (std::vector<Line>{{"52", 37, 0}, {"111", 0, 37}}));
    EXPECT_EQ(scalar("SELECT description FROM journal_entry_lines WHERE debit > 0 AND entry_id = "
                     "(SELECT id FROM journal_entries WHERE reference_type = 'expense')"), "مصروف: fuel");
}

TEST_F(ExpenseTest, ANewStoreWithNoExpenseMappingPostsToTheGeneralExpensesAccountAndSaysSo) {
    // A new store maps neither expense_<category> nor pos_expenses.
    int64_t id = expense("rent", 50.004, "إيجار").get<int64_t>();
    using Line = std::tuple<std::string, double, double>;
    EXPECT_EQ(lines(id), (std::vector<Line>{{"52", 50, 0}, {"111", 0, 50}}));
    EXPECT_DOUBLE_EQ(scalar("SELECT amount FROM expenses").get<double>(), 50);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE table_name = 'expenses' AND action = "
                     "'EXPENSE_ACCOUNT_FALLBACK' AND record_id = ?", Json::array({id})).get<int>(), 1);
    // Mapped, the mapping is used and nothing more is said.
    set_mapping_account(*db, "pos_expenses", get_account_id_by_code(*db, "53"));
    int64_t mapped = expense("rent", 20).get<int64_t>();
    EXPECT_EQ(lines(mapped), (std::vector<Line>{{"53", 20, 0}, {"111", 0, 20}}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE action = 'EXPENSE_ACCOUNT_FALLBACK'").get<int>(), 1);
}

TEST_F(ExpenseTest, RefusedExpensesLeaveNothing) {
    struct Case {
        std::string category;
        double amount;
        const char* code;
    };
    for (const Case& c : {Case{"  ", 100, "expense_category_required"}, Case{"rent", 0, "invalid_amount"},
                          Case{"rent", -5, "invalid_amount"}, Case{"rent", 0.001, "invalid_amount"}}) {
        try {
            expense(c.category, c.amount);
            ADD_FAILURE() << "expense '" << c.category << "' of " << c.amount << " was accepted";
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
    EXPECT_EQ(count("expenses"), 0);
    EXPECT_EQ(count("drawer_transactions"), 0);
    EXPECT_EQ(count("journal_entries"), 0);
}

}  // namespace
