// Reservations: stock set aside in a branch for special orders, without changing branch stock.
#include "store/stock/reservations.hpp"

#include <nlohmann/json.hpp>

#include "store/stock/branch_stock.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/stock/stock_registration.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/catalog/catalog_requests.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::commerce {

InventoryState inventory_state(Connection& connection, int64_t product_id, int64_t branch_id) {
    double on_hand = branch_quantity(connection, branch_id, product_id).value_or(0.0);
    Statement statement = connection.cached(
        "SELECT COALESCE(SUM(quantity), 0) FROM inventory_reservations WHERE product_id = ? AND branch_id = ? "
        "AND reservation_state = 'reserved'");
    statement.bind_int(1, product_id).bind_int(2, branch_id).step();
    double reserved = statement.get_double(0);
    return {round_cost(on_hand), round_cost(reserved), round_cost(on_hand - reserved)};
}

int64_t reserve_inventory(Database& db, const ReservationInput& reservation) {
    const int64_t product_id = reservation.product_id;
    const int64_t branch_id = reservation.branch_id;
    const double quantity = reservation.quantity;
    if (quantity <= 0) throw UserError("invalid_quantity", "Quantity must be greater than zero");
    Connection& connection = db.get_connection();
    // Checked under the write lock, so two reservations cannot both take the last units.
    WriteTransaction tx(connection);
    InventoryState state = inventory_state(connection, product_id, branch_id);
    if (state.available + kMoneyTolerance < quantity)
        throw UserError("insufficient_stock", "Insufficient available stock. available=" + format_quantity(state.available) +
                        ", requested=" + format_quantity(quantity));
    connection.execute(
        "INSERT INTO inventory_reservations (product_id, branch_id, quantity, reservation_state, source_type, "
        "source_id, notes, created_by, created_at) VALUES (?, ?, ?, 'reserved', ?, ?, ?, ?, ?)",
        Json::array({product_id, branch_id, quantity,
                     reservation.source_type.is_null() ? "manual" : value_text(reservation.source_type),
                     reservation.source_id, reservation.notes, reservation.created_by, utc_timestamp()}));
    int64_t id = connection.last_insert_rowid();
    tx.commit();
    return id;
}

namespace {

struct Reservation : ReservationInput {
    static auto fields();
};

bool end_reservation(Database& db, int64_t reservation_id, const char* state) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    int64_t changed = connection.execute(
        "UPDATE inventory_reservations SET reservation_state = ?, released_at = CASE WHEN ? = 'released' THEN ? "
        "ELSE released_at END WHERE id = ? AND reservation_state = 'reserved'",
        Json::array({state, state, utc_timestamp(), reservation_id}));
    tx.commit();
    return changed > 0;
}

auto Reservation::fields() {
    using R = Reservation;
    return std::tuple{field("product_id", &R::product_id),      parsed("branch_id", &R::branch_id, branch_or_first),
                      field("quantity", &R::quantity),          field("source_type", &R::source_type, "manual"),
                      field("source_id", &R::source_id, nullptr), field("notes", &R::notes, nullptr),
                      field("created_by", &R::created_by, nullptr)};
}

struct ReservationId {
    int64_t reservation_id = 0;
    static auto fields() { return std::tuple{field("reservation_id", &ReservationId::reservation_id)}; }
};

}  // namespace

void register_reservation_operations(OperationRegistry& registry) {
    registry.add<ProductAtBranch>({"get_inventory_state_summary", Access::needs("inventory_view")}, [](Database& db, const ProductAtBranch& q) -> Json {
        InventoryState state = inventory_state(db.get_connection(), q.product_id, q.branch_id);
        return Json{{"product_id", q.product_id}, {"branch_id", q.branch_id}, {"on_hand", state.on_hand},
                    {"reserved", state.reserved}, {"available", state.available}};
    });
    registry.add<Reservation>({"reserve_inventory", Access::needs("special_orders_manage")},
                              [](Database& db, const Reservation& reservation) -> Json { return reserve_inventory(db, reservation); });
    registry.add<ReservationId>({"release_inventory_reservation", Access::needs("special_orders_manage")},
                                [](Database& db, const ReservationId& q) -> Json { return end_reservation(db, q.reservation_id, "released"); });
    registry.add<ReservationId>({"consume_inventory_reservation", Access::needs("special_orders_manage")},
                                [](Database& db, const ReservationId& q) -> Json { return end_reservation(db, q.reservation_id, "consumed"); });
}

}  // namespace orvessa::commerce
