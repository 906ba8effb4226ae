// Branch stock rows: reads, seeding, additions and the product total.
#include "store/stock/branch_stock.hpp"

#include <cmath>

#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::commerce {

std::optional<double> branch_quantity(Connection& connection, int64_t branch_id, int64_t product_id) {
    Statement statement = connection.cached("SELECT quantity FROM branch_stock WHERE branch_id = ? AND product_id = ?");
    statement.bind_int(1, branch_id).bind_int(2, product_id);
    if (!statement.step()) return std::nullopt;
    return statement.is_null(0) ? 0.0 : statement.get_double(0);
}

double branch_stock_sum(Connection& connection, int64_t product_id) {
    Statement statement = connection.cached("SELECT COALESCE(SUM(quantity), 0) FROM branch_stock WHERE product_id = ?");
    statement.bind_int(1, product_id);
    statement.step();
    return statement.get_double(0);
}

int64_t branch_row_count(Connection& connection, int64_t product_id) {
    Statement statement = connection.cached("SELECT COUNT(*) FROM branch_stock WHERE product_id = ?");
    statement.bind_int(1, product_id);
    statement.step();
    return statement.get_int(0);
}

void ensure_branch_row(Connection& connection, int64_t branch_id, int64_t product_id, double quantity) {
    Statement statement =
        connection.cached("INSERT OR IGNORE INTO branch_stock (branch_id, product_id, quantity) VALUES (?, ?, ?)");
    statement.bind_int(1, branch_id).bind_int(2, product_id).bind_double(3, quantity).run();
}

void add_to_branch(Connection& connection, int64_t branch_id, int64_t product_id, double delta) {
    Statement statement = connection.cached(
        "UPDATE branch_stock SET quantity = COALESCE(quantity, 0) + ? WHERE branch_id = ? AND product_id = ?");
    statement.bind_double(1, delta).bind_int(2, branch_id).bind_int(3, product_id).run();
}

void sync_stock_total(Connection& connection, int64_t product_id) {
    Statement statement = connection.cached(
        "UPDATE products SET stock_qty = (SELECT COALESCE(SUM(quantity), 0) FROM branch_stock WHERE product_id = ?1) "
        "WHERE id = ?1");
    statement.bind_int(1, product_id).run();
}

void bring_stock_to(Connection& connection, int64_t branch_id, int64_t product_id, double target,
                    bool always_ensure_row) {
    double current = branch_stock_sum(connection, product_id);
    bool differs = std::fabs(target - current) > kMoneyTolerance;
    if (always_ensure_row || differs) ensure_branch_row(connection, branch_id, product_id, 0.0);
    if (differs) add_to_branch(connection, branch_id, product_id, target - current);
    sync_stock_total(connection, product_id);
}

}  // namespace orvessa::commerce
