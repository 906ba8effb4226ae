// Branch stock rows and the product total kept equal to their sum.
#pragma once
#include <cstdint>
#include <optional>

namespace orvessa {
class Connection;
}

namespace orvessa::commerce {

// The (branch, product) quantity, or nothing when the branch has no row.
std::optional<double> branch_quantity(Connection& connection, int64_t branch_id, int64_t product_id);
double branch_stock_sum(Connection& connection, int64_t product_id);
int64_t branch_row_count(Connection& connection, int64_t product_id);
// Inserts the row with `quantity` when it is missing; leaves an existing row alone.
void ensure_branch_row(Connection& connection, int64_t branch_id, int64_t product_id, double quantity);
void add_to_branch(Connection& connection, int64_t branch_id, int64_t product_id, double delta);
// products.stock_qty = sum of the product's branch rows.
void sync_stock_total(Connection& connection, int64_t product_id);
// Brings the product's total to `target` by adding the difference to one branch row, then syncs the total.
// `always_ensure_row`: create the branch row even when there is nothing to add.
void bring_stock_to(Connection& connection, int64_t branch_id, int64_t product_id, double target,
                    bool always_ensure_row);

}  // namespace orvessa::commerce
