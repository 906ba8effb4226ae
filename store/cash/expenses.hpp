// Expenses paid from the till: the expense row, its drawer movement and its journal entry, together.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace orvessa {

class Database;

struct ExpenseRequest {
    std::string category;
    double amount = 0;
    std::string description;
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
    std::optional<int64_t> project_id;  // the job the money was spent on, for its profitability
};

// Returns the expense id. A category without its own mapping posts to `pos_expenses`; with neither mapped the
// entry is unbalanced and nothing is kept.
int64_t create_expense(Database& db, const ExpenseRequest& request);

}  // namespace orvessa
