// The readiness preview of a recipe, the order listing and the three production reports.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Each recipe component's needed, available and short quantities for `quantity` units in the branch.
Json get_production_recipe_snapshot(Database& db, int64_t product_id, double quantity, int64_t branch_id = 1);
// A branch of 0 or none means every branch.
Json get_production_orders(Database& db, int64_t limit, int64_t offset, std::optional<int64_t> branch_id,
                           const std::string& search_text);
Json get_production_dashboard(Database& db, std::optional<int64_t> branch_id, int64_t days);
Json get_production_variance_report(Database& db, std::optional<int64_t> branch_id, int64_t days);
Json get_open_production_orders_report(Database& db, std::optional<int64_t> branch_id, int64_t limit);
// Opening balance plus every line's debit less credit, 2 decimals; 0 for no account.
double get_account_balance_snapshot(Database& db, std::optional<int64_t> account_id);

}  // namespace orvessa
