#include "store/catalog/web_links.hpp"

#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/row_values.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa::commerce {
namespace {

constexpr const char* kLocalColumns =
    "p.id, p.name, p.barcode, p.web_id, p.sell_price, p.cost_price, p.stock_qty, bs.quantity AS branch_stock_qty";

// The active products that carry a store id, with their stock: what a stock export sends.
Json get_web_linked_products(Database& db) {
    return db.get_connection().query(
        "SELECT id, web_id, stock_qty FROM products WHERE web_id IS NOT NULL AND COALESCE(is_active, 1) = 1 ORDER BY id",
        Json::array());
}

// For each store product ({web_id, sku}), its local product: by the store's id, else by the SKU as a barcode;
// null when none. One call for a whole page, so that a LAN client does not ask product by product.
Json match_web_products(Database& db, const Json& items, int64_t branch_id) {
    Connection& connection = db.get_connection();
    std::string from = std::string(" FROM products p LEFT JOIN branch_stock bs ON bs.product_id = p.id AND bs.branch_id = ?");
    std::string by_id = std::string("SELECT ") + kLocalColumns + from + " WHERE p.web_id = ? ORDER BY p.is_active DESC LIMIT 1";
    std::string by_sku = std::string("SELECT ") + kLocalColumns + from +
                         " WHERE p.barcode = ? AND COALESCE(p.is_active, 1) = 1 LIMIT 1";
    Json matches = Json::array();
    for (const Json& item : items.is_array() ? items : Json::array()) {
        std::optional<Json> found;
        Json web_id = item.is_object() ? item.value("web_id", Json()) : Json();
        if (!web_id.is_null()) found = connection.query_one(by_id, Json::array({branch_id, web_id}));
        Json sku = item.is_object() ? item.value("sku", Json()) : Json();
        if (!found && sku.is_string() && !sku.get<std::string>().empty())
            found = connection.query_one(by_sku, Json::array({branch_id, sku}));
        matches.push_back(found ? *found : Json());
    }
    return matches;
}

struct WebMatchRequest {
    Json items;
    int64_t branch_id = 1;
    static auto fields() {
        return std::tuple{field("items", &WebMatchRequest::items), field("branch_id", &WebMatchRequest::branch_id, 1)};
    }
};

}  // namespace

void register_web_link_operations(OperationRegistry& registry) {
    registry.add<NoArguments>({"get_web_linked_products", Access::needs("products_view")},
                              [](Database& db, const NoArguments&) -> Json { return get_web_linked_products(db); });
    registry.add<WebMatchRequest>({"match_web_products", Access::needs("products_view")},
                                  [](Database& db, const WebMatchRequest& q) -> Json {
                                      return match_web_products(db, q.items, q.branch_id);
                                  });
}

}  // namespace orvessa::commerce
