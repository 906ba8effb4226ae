#include "store/sales/price_authority.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/clock.hpp"
#include "store/core/currency_amounts.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/number_text.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/row_values.hpp"
#include "store/core/sqlite.hpp"
#include "store/pricing/pos_promotion_book.hpp"
#include "store/pricing/pricing_rules.hpp"
#include "store/pricing/promotions_store.hpp"
#include "store/sales/sale_settlement.hpp"

namespace orvessa::sales {
namespace {

std::optional<Json> row_of(Connection& connection, const std::string& sql, const Json& params) {
    Statement statement = connection.cached(sql);
    statement.bind_all(params);
    std::optional<Json> row;
    if (statement.step()) row = statement.row();
    statement.reset();
    return row;
}

// The variant a till line names in its modifiers, if any.
std::optional<int64_t> variant_of(const InvoiceLineInput& line) {
    Json modifiers = Json::parse(line.modifiers.empty() ? "[]" : line.modifiers, nullptr, false);
    if (!modifiers.is_array()) return std::nullopt;
    for (const Json& modifier : modifiers)
        if (modifier.is_object() && commerce::as_text(modifier.value("type", Json())) == "variant")
            return commerce::positive_id(modifier.value("id", Json()));
    return std::nullopt;
}

// The lowest price per unit of the line the store itself would charge, in base currency before promotions:
// the retail price (of the unit, or of the variant), the customer's price level and agreement.
struct StorePrice {
    double price = 0;
    bool open_price = false;
};

StorePrice store_price(Database& db, const InvoiceLineInput& line, const std::string& customer_type,
                       std::optional<int64_t> customer_id) {
    Connection& connection = db.get_connection();
    std::optional<Json> product = row_of(connection, "SELECT * FROM products WHERE id = ?", Json::array({line.product_id}));
    if (!product) return {0, false};
    StorePrice result;
    result.open_price = flag_of(*product, "has_open_price");
    double size = line.quantity_per_unit;
    double level = customer_type_price(*product, customer_type) * size;
    double retail = commerce::row_number(*product, "sell_price") * size;
    if (size != 1) {
        std::optional<Json> unit = row_of(connection,
            "SELECT sell_price FROM product_units WHERE product_id = ? AND ABS(quantity_per_unit - ?) < 1e-9 ORDER BY id LIMIT 1",
            Json::array({line.product_id, size}));
        double own = unit ? commerce::row_number(*unit, "sell_price") : 0;
        if (own > 0) retail = own;
    }
    if (auto variant = variant_of(line)) {
        std::optional<Json> row = row_of(connection, "SELECT sell_price FROM product_variants WHERE id = ? AND product_id = ?",
                                         Json::array({*variant, line.product_id}));
        double own = row ? commerce::row_number(*row, "sell_price") : 0;
        if (own > 0) retail = own;
    }
    result.price = std::min(retail, level);
    if (customer_id && size == 1) {
        EffectivePrice agreed = get_effective_product_price(db, line.product_id, customer_id, line.quantity, std::nullopt);
        if (agreed.source != "base") result.price = std::min(result.price, agreed.price);
    }
    return result;
}

}  // namespace

std::optional<std::string> discount_beyond_store_prices(Database& db, const InvoiceRequest& request, double points_value) {
    Connection& connection = db.get_connection();
    std::string customer_type;
    if (request.customer_id)
        if (auto customer = row_of(connection, "SELECT customer_type FROM customers WHERE id = ?",
                                   Json::array({*request.customer_id})))
            customer_type = commerce::as_text((*customer)["customer_type"]);
    const double rate = request.exchange_rate > 0 ? request.exchange_rate : 1;
    PosPromotionBook promotions(get_all_active_promotions(db));

    SaleTerms terms = sale_terms_of(request, points_value);
    for (size_t i = 0; i < request.items.size(); ++i) {
        const InvoiceLineInput& line = request.items[i];
        StorePrice allowed = store_price(db, line, customer_type, request.customer_id);
        if (allowed.open_price) continue;
        double price = price_in_currency(allowed.price, rate);
        double lowest = promotions.choose(line.product_id, price, rate).final_price;
        const SaleLineTerms& sold = terms.lines[i];
        double charged = sold.quantity * (sold.unit_price - sold.discount);
        if (charged < sold.quantity * lowest - kHalfCent)
            return "سعر الصنف رقم " + std::to_string(line.product_id) + " (" + amount_text(round_money(charged)) +
                   ") أقل من سعر المتجر (" + amount_text(round_money(sold.quantity * lowest)) + ")";
    }
    // The invoice discount may hold the bundle offers (as the store counts them) and the points spent.
    terms.bundles = promotions.bundles();
    SaleFigures figures = compute_sale(terms);
    double beyond = figures.discount - figures.bundle_result.total_discount;
    if (beyond > kHalfCent)
        return "خصم على الفاتورة (" + amount_text(round_money(beyond)) + ") غير العروض المعتمدة";
    return std::nullopt;
}

void require_store_prices(Database& db, const Args& args, const InvoiceRequest& request, double points_value) {
    if (!args.actor() || args.actor()->is_local_owner()) return;  // inside the store, or its owner
    // A caller with the right may give any discount: the prices are read only for those without it.
    try {
        require_access(db, args, Access::needs("pos_discount"), "pos_discount");
        return;
    } catch (const PermissionDenied&) {
    }
    if (auto beyond = discount_beyond_store_prices(db, request, points_value))
        require_access(db, args, Access::needs("pos_discount"), *beyond);
}

}  // namespace orvessa::sales
