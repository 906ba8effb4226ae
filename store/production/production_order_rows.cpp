// Typed reads of a production order and its consumption, the status update and the stage audit.
#include "store/production/production_order_rows.hpp"

#include <nlohmann/json.hpp>

#include "store/access/audit.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/row_values.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

// Gives the production stages typed access to an order, its consumption lines, its status and its
// audit entry. read_production_order throws when the order is absent and fills gaps in the row,
// with a blank status read as "draft" and a missing branch as 1. consumption_cost works on the
// lines that read_consumption returns. None of these functions opens a transaction, so a caller
// that needs several of them to succeed or fail together must open one.
ProductionOrderRow read_production_order(Database& db, int64_t order_id) {
    auto row = db.get_connection().query_one("SELECT * FROM production_orders WHERE id = ?", Json::array({order_id}));
    if (!row)
        throw UserError("not_found", "أمر الإنتاج رقم " + std::to_string(order_id) + " غير موجود",
                        "Production order " + std::to_string(order_id) + " does not exist");
    ProductionOrderRow order;
    order.id = order_id;
    order.number = text_of(*row, "production_number");
    if (order.number.empty()) order.number = "PRD-" + std::to_string(order_id);
    order.product_id = json_id(column_value(*row, "product_id")).value_or(0);
    order.quantity = number_of(*row, "quantity_produced");
    order.waste_quantity = number_of(*row, "waste_quantity");
    order.labor_cost = number_of(*row, "labor_cost");
    order.other_costs = number_of(*row, "other_costs");
    order.total_cost = number_of(*row, "total_cost");
    order.unit_cost = number_of(*row, "unit_cost");
    order.branch_id = json_id(column_value(*row, "branch_id")).value_or(1);
    order.status = text_of(*row, "status");
    if (order.status.empty()) order.status = "draft";
    order.notes = text_of(*row, "notes");
    return order;
}

// Sorting by id returns the lines in the order they were inserted. An order without lines gives an
// empty list, which costs 0.
std::vector<ConsumptionLine> read_consumption(Database& db, int64_t order_id) {
    Statement statement = db.get_connection().cached(
        "SELECT component_product_id, quantity_used, COALESCE(unit_cost, 0) FROM production_consumption "
        "WHERE order_id = ? ORDER BY id");
    statement.bind_int(1, order_id);
    std::vector<ConsumptionLine> lines;
    while (statement.step())
        lines.push_back({statement.get_int(0), statement.get_double(1), statement.get_double(2)});
    return lines;
}

// Rounds the sum once, not each line: 3 at 1.5 and 2 at 0.25 give 4.5 + 0.5 = 5.
double consumption_cost(const std::vector<ConsumptionLine>& lines) {
    double total = 0;
    for (const ConsumptionLine& line : lines) total += line.quantity * line.unit_cost;
    return round_money(total);
}

// Does not check the current status or whether a row matched; the caller must know that the change
// is allowed.
void set_production_status(Database& db, int64_t order_id, const std::string& status, const char* stamp_column) {
    std::string sql = "UPDATE production_orders SET status = ?";
    Json params = Json::array({status});
    if (stamp_column) {
        // A column name cannot be bound as a parameter, so it is joined into the SQL and must be a
        // fixed name from the code. The values are pushed in placeholder order: status, time, id.
        sql += std::string(", ") + stamp_column + " = ?";
        params.push_back(local_timestamp());
    }
    params.push_back(order_id);
    db.get_connection().execute(sql + " WHERE id = ?", params);
}

void audit_production(Database& db, std::optional<int64_t> user_id, const std::string& action, int64_t order_id,
                      const std::string& description) {
    // Without a user no entry is written, so an order created without one leaves no audit trail
    // here.
    if (!user_id) return;
    log_audit(db, user_id, action, "production_orders", order_id, nullptr, nullptr, description);
}

}  // namespace orvessa
