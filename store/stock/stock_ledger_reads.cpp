// What the inventory screen reads of one product: its stock in every branch, its ledger with the quantity
// after each movement, and what is set aside for it.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/catalog/catalog_requests.hpp"
#include "store/core/sqlite.hpp"
#include "store/stock/stock_registration.hpp"

namespace orvessa::commerce {
namespace {

Json branch_stock_of(Database& db, int64_t product_id) {
    return db.get_connection().query(
        "SELECT b.id AS branch_id, b.name AS branch_name, COALESCE(bs.quantity, 0) AS quantity, "
        "COALESCE((SELECT SUM(r.quantity) FROM inventory_reservations r WHERE r.product_id = ?1 "
        "AND r.branch_id = b.id AND r.reservation_state = 'reserved'), 0) AS reserved "
        "FROM branches b LEFT JOIN branch_stock bs ON bs.branch_id = b.id AND bs.product_id = ?1 ORDER BY b.id",
        Json::array({product_id}));
}

// The quantity after each movement is counted back from today's quantity, so stock that came in without a
// movement (an opening figure) still gives a true running column.
Json movements_of(Database& db, int64_t product_id, const Json& branch_id, int64_t limit) {
    Connection& connection = db.get_connection();
    Json params = Json::array({product_id});
    std::string where = "m.product_id = ?1";
    std::string current_sql = "SELECT COALESCE(SUM(quantity), 0) FROM branch_stock WHERE product_id = ?1";
    if (!is_blank(branch_id)) {
        where += " AND m.branch_id = ?2";
        current_sql += " AND branch_id = ?2";
        params.push_back(branch_id);
    }
    double current = json_number(connection.scalar(current_sql, params).value_or(Json(0)));
    params.push_back(current);
    params.push_back(limit);
    const std::string n_current = "?" + std::to_string(params.size() - 1);
    const std::string n_limit = "?" + std::to_string(params.size());
    return connection.query(
        "SELECT m.id, m.created_at, m.branch_id, b.name AS branch_name, m.movement_type, m.quantity, "
        "m.reference_type, m.reference_id, m.notes, u.full_name AS user_name, " +
            n_current +
            " - COALESCE(SUM(m.quantity) OVER (ORDER BY m.id DESC ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0)"
            " AS running_qty FROM inventory_movements m LEFT JOIN branches b ON b.id = m.branch_id "
            "LEFT JOIN users u ON u.id = m.user_id WHERE " +
            where + " ORDER BY m.id DESC LIMIT " + n_limit,
        params);
}

Json reservations_of(Database& db, int64_t product_id) {
    return db.get_connection().query(
        "SELECT r.*, b.name AS branch_name FROM inventory_reservations r LEFT JOIN branches b ON b.id = r.branch_id "
        "WHERE r.product_id = ? AND r.reservation_state = 'reserved' ORDER BY r.id DESC",
        Json::array({product_id}));
}

struct MovementsQuery {
    int64_t product_id = 0;
    Json branch_id;
    int64_t limit = 200;
    static auto fields() {
        using R = MovementsQuery;
        return std::tuple{field("product_id", &R::product_id), field("branch_id", &R::branch_id, nullptr),
                          field("limit", &R::limit, 200)};
    }
};

}  // namespace

void register_stock_ledger_read_operations(OperationRegistry& registry) {
    registry.add<ProductId>({"get_product_branch_stock", Access::needs("inventory_view")},
                            [](Database& db, const ProductId& q) -> Json { return branch_stock_of(db, q.product_id); });
    registry.add<MovementsQuery>({"get_product_movements", Access::needs("inventory_view")},
                                 [](Database& db, const MovementsQuery& q) -> Json {
                                     return movements_of(db, q.product_id, q.branch_id, q.limit);
                                 });
    registry.add<ProductId>({"get_product_reservations", Access::needs("inventory_view")},
                            [](Database& db, const ProductId& q) -> Json { return reservations_of(db, q.product_id); });
}

}  // namespace orvessa::commerce
