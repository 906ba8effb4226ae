/*
 * Joins the web products with their local matches by position: match_keys makes one key per
 * product in list order, and pair_web_products reads match i for product i.
 */
#include "ui/ecommerce/web_product_rows.hpp"

#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"

namespace orvessa::ui {

Json match_keys(const Json& web_products) {
    Json keys = Json::array();
    for (const Json& product : web_products)
        keys.push_back({{"web_id", product.value("id", Json())}, {"sku", text_of(product, "sku")}});
    return keys;
}

std::vector<WebProductRow> pair_web_products(const Json& web_products, const Json& matches) {
    std::vector<WebProductRow> rows;
    for (size_t i = 0; i < web_products.size(); ++i) {
        const Json& product = web_products[i];
        WebProductRow row;
        row.web_id = text_of(product, "id");
        row.name = text_of(product, "name");
        row.sku = text_of(product, "sku");
        row.web_price = number_of(product, "price");
        // A missing match becomes null, which leaves the row unlinked instead of reading past the
        // end.
        const Json& local = matches.is_array() && i < matches.size() ? matches[i] : Json();
        if (local.is_object() && local.contains("id") && local["id"].is_number_integer()) {
            row.local_id = local["id"].get<int64_t>();
            row.local_price = number_of(local, "sell_price");
            row.local_cost = number_of(local, "cost_price");
            // A branch quantity of 0 is known and wins: with 0 in the branch and 12 overall, the
            // row shows 0. Only an absent or null one falls back to the overall stock.
            bool branch_known = local.contains("branch_stock_qty") && !local["branch_stock_qty"].is_null();
            row.local_stock = number_of(local, branch_known ? "branch_stock_qty" : "stock_qty");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

WebProductFigures figures_of(const std::vector<WebProductRow>& rows) {
    WebProductFigures figures;
    for (const WebProductRow& row : rows) {
        ++figures.products;
        if (row.local_stock <= 0) ++figures.out_of_stock;
        // Unlinked rows count as products but add no value; 3 pieces at a cost of 2.5 add 7.5.
        if (!row.local_id) continue;
        ++figures.linked;
        figures.inventory_value += row.local_stock * row.local_cost;
    }
    return figures;
}

}  // namespace orvessa::ui
