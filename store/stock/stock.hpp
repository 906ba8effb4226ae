// The stock ledger: per-branch quantities, movements, cart checks, transfers, adjustments, reservations, batches.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

void register_stock_operations(OperationRegistry& registry);

// One change of a product's quantity on hand (positive in, negative out), in base units.
struct StockChange {
    int64_t product_id = 0;
    double quantity_change = 0;
    std::string movement_type;
    Json reference_type;
    Json reference_id;
    Json user_id;
    Json branch_id;  // empty means branch 1
    std::string notes;
};

// False when the product does not exist; throws UserError on a shortage while negative stock is forbidden.
bool update_stock(Database& db, const StockChange& change);
// The branch quantity; the product's total when the branch has no row; 0 for an unknown product.
double get_branch_stock_quantity(Database& db, int64_t product_id, int64_t branch_id);
// (ok, message) for a whole cart; items carry `product_id` and `quantity` in base units.
std::pair<bool, std::string> validate_stock_for_items(Database& db, const Json& items, const Json& branch_id);

}  // namespace orvessa
