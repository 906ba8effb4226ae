// The web store screen's rows: each store product beside its local product, and the four figures over them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa::ui {

struct WebProductRow {
    std::string web_id;  // the store's product id, as the store wrote it
    std::string name;
    std::string sku;
    double web_price = 0;
    std::optional<int64_t> local_id;  // none: no local product matches
    double local_price = 0;
    double local_cost = 0;
    double local_stock = 0;  // the branch's stock when the branch holds a row, else the product's
};

struct WebProductFigures {
    int products = 0;
    int linked = 0;
    int out_of_stock = 0;  // local stock 0 or less, unlinked products included
    double inventory_value = 0;  // local stock x cost over linked products
};

// Pairs the store's products with `matches` (one local row or null each, in the same order).
std::vector<WebProductRow> pair_web_products(const Json& web_products, const Json& matches);
// What `match_web_products` needs for these store products: [{web_id, sku}...].
Json match_keys(const Json& web_products);
WebProductFigures figures_of(const std::vector<WebProductRow>& rows);

}  // namespace orvessa::ui
