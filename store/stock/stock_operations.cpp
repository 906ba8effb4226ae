// The stock ledger's entry in the operation registry, with the movement operations themselves.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/stock/stock.hpp"
#include "store/stock/stock_registration.hpp"
#include "store/core/database.hpp"
#include "store/catalog/catalog_requests.hpp"

namespace orvessa {
namespace commerce {

namespace {

struct StockMovement : StockChange {
    static auto fields() {
        using R = StockMovement;
        return std::tuple{field("product_id", &R::product_id),          field("quantity_change", &R::quantity_change),
                          field("movement_type", &R::movement_type),    field("reference_type", &R::reference_type, nullptr),
                          field("reference_id", &R::reference_id, nullptr), field("user_id", &R::user_id, nullptr).acting(),
                          field("branch_id", &R::branch_id, nullptr),   field("notes", &R::notes, nullptr),
                          accepted("commit", true)};
    }
};

struct CartStockCheck {
    Json items;
    Json branch_id;
    static auto fields() {
        return std::tuple{field("items", &CartStockCheck::items), field("branch_id", &CartStockCheck::branch_id, 1)};
    }
};

}  // namespace

void register_stock_movement_operations(OperationRegistry& registry) {
    registry.add<StockMovement>({"update_stock", Access::needs("inventory_adjust")},
                                [](Database& db, const StockMovement& change) -> Json { return update_stock(db, change); });
    registry.add<ProductAtBranch>({"get_branch_stock_quantity", Access::logged_in()}, [](Database& db, const ProductAtBranch& q) -> Json {
        return get_branch_stock_quantity(db, q.product_id, q.branch_id);
    });
    registry.add<CartStockCheck>({"validate_stock_for_items", Access::logged_in()}, [](Database& db, const CartStockCheck& q) -> Json {
        auto [ok, message] = validate_stock_for_items(db, q.items, q.branch_id);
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
    commerce::register_stock_document_read_operations(registry);
}

}  // namespace orvessa
