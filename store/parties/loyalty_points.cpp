// Loyalty points move by relative single-statement updates, so two tills never overwrite each other.
#include "store/parties/loyalty_points.hpp"

#include <nlohmann/json.hpp>

#include "store/parties/party_kinds.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

namespace {

double move_points(Database& db, int64_t customer_id, const char* sql, double points) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    connection.execute(sql, Json::array({points, customer_id}));
    if (connection.changes() == 0) throw UserError("not_found", commerce::customer_kind().not_found);
    double total = json_number(
        connection.scalar("SELECT loyalty_points FROM customers WHERE id = ?", Json::array({customer_id})).value_or(Json(0)));
    tx.commit();
    return total;
}

}  // namespace

double add_loyalty_points(Database& db, int64_t customer_id, double points) {
    if (!(points > 0)) points = 0;
    return move_points(db, customer_id,
                       "UPDATE customers SET loyalty_points = COALESCE(loyalty_points, 0) + ? WHERE id = ?", points);
}

double redeem_loyalty_points(Database& db, int64_t customer_id, double points) {
    if (!(points > 0)) points = 0;
    return move_points(db, customer_id,
                       "UPDATE customers SET loyalty_points = MAX(0, COALESCE(loyalty_points, 0) - ?) WHERE id = ?",
                       points);
}

}  // namespace orvessa
