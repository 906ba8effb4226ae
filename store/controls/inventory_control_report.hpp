// Where an inventory control gap comes from: branch stock against product stock, stock without cost, negative
// stock, and what to do about each; plus the repair that makes product stock the sum of its branch rows.
#pragma once
#include <cstdint>
#include <optional>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

void register_inventory_control_operations(OperationRegistry& registry);

Json get_inventory_control_gap_breakdown(Database& db, int64_t limit = 25);  // limit clamped to 5..200
Json get_stock_anomalies_report(Database& db, int64_t limit = 50);           // limit clamped to 5..300
Json get_inventory_control_fix_suggestions(Database& db);
// Products without any branch row get one in the target branch; then each product's stock becomes the sum of
// its branch rows. Commits.
Json reconcile_branch_stock_from_products(Database& db, std::optional<int64_t> target_branch_id);

}  // namespace orvessa
