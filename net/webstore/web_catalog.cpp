/*
 * Writes web store products into the local catalog by calling named store operations as the given
 * actor. For each product it looks for a local match first, then either updates that product and
 * corrects its stock, or adds a new one with the stock included. The steps are separate calls with
 * no transaction around them here, so an error thrown midway leaves the earlier steps to stand.
 */
#include "net/webstore/web_catalog.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "store/core/row_values.hpp"
#include "store/core/store.hpp"

namespace orvessa::net {
namespace {

// Stock is a double, so differences up to this size count as rounding and cause no adjustment.
constexpr double kTolerance = 0.0001;

}  // namespace

// A UserError may carry its own English text; for other errors, or when that text is empty, what()
// serves both languages.
WebAnswer failure_of(const std::exception& error) {
    auto* refused = dynamic_cast<const UserError*>(&error);
    return WebAnswer::fail(error.what(), refused && !refused->english().empty() ? refused->english() : error.what());
}

Json CatalogWriter::call(const char* operation, Json kwargs) const {
    return store.call(actor, operation, Json::array(), std::move(kwargs));
}

int64_t CatalogWriter::default_category() const {
    Json categories = call("get_all_categories", Json::object());
    if (categories.is_array() && !categories.empty() && categories[0].contains("id") && categories[0]["id"].is_number())
        return categories[0]["id"].get<int64_t>();
    return 1;
}

// The web id is the stronger key and is tried first. The SKU is the fallback when there is no id
// or no product is linked to it yet, and an empty SKU is never looked up.
Json CatalogWriter::find_local(const WebProduct& product) const {
    if (product.web_id) {
        Json found = call("get_product_by_web_id", {{"web_id", *product.web_id}});
        if (found.is_object()) return found;
    }
    if (product.sku.empty()) return nullptr;
    Json found = call("get_product_by_barcode", {{"barcode", product.sku}});
    return found.is_object() ? found : Json();
}

Json CatalogWriter::adjustment_user() const {
    if (actor.is_user()) return actor.user_id;
    // The found id is kept in the mutable member, so an import of many products lists the users
    // once. When no administrator exists it stays null and the next call searches again.
    if (adjusting_user.is_null()) {
        Json users = call("get_all_users", Json::object());
        for (const Json& user : users.is_array() ? users : Json::array())
            if (text_of(user, "role") == "admin") {
                adjusting_user = column_value(user, "id");
                break;
            }
    }
    return adjusting_user;
}

// Expects a local product as it was read before the change, because the difference is worked out
// from its stock_qty.
void CatalogWriter::set_stock(const Json& local, double target) const {
    int64_t product_id = local["id"].get<int64_t>();
    double total = number_of(local, "stock_qty");
    double difference = target - total;
    if (std::fabs(difference) <= kTolerance) return;
    // The target is a total but the adjustment is counted at one branch, so the difference is
    // moved onto the branch's quantity. With a total of 10, a target of 7 and 4 at this branch,
    // the line expects 4 and counts 4 - 3 = 1.
    double here = json_number(call("get_branch_stock_quantity", {{"product_id", product_id}, {"branch_id", branch_id}}));
    Json line = {{"product_id", product_id}, {"expected", here}, {"actual", here + difference},
                 {"notes", "مخزون المتجر الإلكتروني"}};
    call("create_stock_adjustment", {{"branch_id", branch_id},
                                     {"user_id", adjustment_user()},
                                     {"adjustment_type", "physical_count"},
                                     {"items", Json::array({line})},
                                     {"notes", "استيراد من المتجر الإلكتروني"}});
}

int64_t CatalogWriter::apply(const WebProduct& product, int64_t category_id) const {
    Json local = find_local(product);
    if (local.is_object()) {
        int64_t product_id = local["id"].get<int64_t>();
        Json fields = {{"product_id", product_id}, {"sell_price", product.price}};
        if (product.web_id) fields["web_id"] = *product.web_id;
        if (update_names && !product.name.empty()) fields["name"] = product.name;
        call("update_product", fields);
        set_stock(local, product.stock);
        return product_id;
    }
    // The opening stock goes in with the product, so this path needs no set_stock.
    Json added = call("add_product", {{"name", product.name},
                                      {"barcode", product.sku.empty() ? Json() : Json(product.sku)},
                                      {"category_id", category_id},
                                      {"unit", "قطعة"},
                                      {"cost_price", 0},
                                      {"sell_price", product.price},
                                      {"stock_qty", product.stock},
                                      {"stock_branch_id", branch_id},
                                      // Linked by the store's id or SKU: a name shared with another product is no clash.
                                      {"allow_duplicate_names", true}});
    int64_t product_id = added.get<int64_t>();
    // The link is written by a second operation once the new product has an id.
    if (product.web_id) call("update_product", {{"product_id", product_id}, {"web_id", *product.web_id}});
    return product_id;
}

}  // namespace orvessa::net
