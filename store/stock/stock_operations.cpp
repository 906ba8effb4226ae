// The stock ledger's entry in the operation registry, with the movement operations themselves.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/stock/stock.hpp"
#include "store/stock/stock_registration.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {
namespace commerce {

void register_stock_movement_operations(OperationRegistry& registry) {
    registry.add({"update_stock",
                 {"product_id", "quantity_change", "movement_type", {"reference_type", nullptr},
                  {"reference_id", nullptr}, {"user_id", nullptr}, {"branch_id", nullptr}, {"notes", nullptr},
                  {"commit", true}}, Access::needs("inventory_adjust")},
                 [](Database& db, const Args& a) -> Json {
                     StockChange change;
                     change.product_id = a.integer("product_id");
                     change.quantity_change = a.num("quantity_change");
                     change.movement_type = a.str("movement_type");
                     change.reference_type = a["reference_type"];
                     change.reference_id = a["reference_id"];
                     change.user_id = a.acting_user("user_id");
                     change.branch_id = a["branch_id"];
                     change.notes = a.str("notes");
                     return update_stock(db, change);
                 });
    registry.add({"get_branch_stock_quantity", {"product_id", {"branch_id", 1}}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        return get_branch_stock_quantity(db, a.integer("product_id"), positive_id(a["branch_id"]).value_or(1));
    });
    registry.add({"validate_stock_for_items", {"items", {"branch_id", 1}}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        auto [ok, message] = validate_stock_for_items(db, a["items"], a["branch_id"]);
        return Json::array({ok, message});
    });
}

}  // namespace commerce

void register_stock_operations(OperationRegistry& registry) {
    commerce::register_stock_movement_operations(registry);
    commerce::register_stock_document_operations(registry);
    commerce::register_reservation_operations(registry);
    commerce::register_batch_operations(registry);
    commerce::register_stock_ledger_read_operations(registry);
}

}  // namespace orvessa
