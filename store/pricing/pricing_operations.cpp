// Operation handlers of currencies, effective prices and promotions.
#include "store/pricing/pricing_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_requests.hpp"
#include "store/core/calendar_dates.hpp"
#include "store/pricing/currencies_table.hpp"
#include "store/schema/named_fields.hpp"
#include "store/pricing/pricing_rules.hpp"
#include "store/pricing/promotions_store.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/existing_rows.hpp"

namespace orvessa {

namespace {

// Binds operation names to the currency, price and promotion functions. Each operation has a
// request struct whose fields() describes how arguments are read into it, and a handler that
// passes the filled struct on and turns the result into Json. Access is declared beside the name:
// reading currencies is open to anyone, other reads need a login or a view permission, and writes
// need a specific permission. The business rules stay in the called functions, so the handlers add
// little more than defaults, result shapes and checks that a row exists.
const std::set<std::string> kPromotionNotSettable = {"id", "created_at"};

std::vector<int64_t> id_list(const Json& value) {
    std::vector<int64_t> ids;
    // Null counts as an empty list, while any other value that is not a list is refused.
    if (value.is_null()) return ids;
    if (!value.is_array()) throw ArgumentError("product_ids must be a list of product ids");
    for (const Json& item : value)
        if (auto id = commerce::positive_id(item)) ids.push_back(*id);
    return ids;
}

// Callers read this array by position: final price, discount per unit, then the promotion row or
// null.
Json discount_result(const PromotionDiscount& result) {
    return Json::array({result.final_price, result.discount, result.promotion});
}

// A promotion's product list when the caller gave one (null or not given leaves the list as it is).
std::optional<std::vector<int64_t>> given_id_list(const Json& value) {
    // An empty list is not the same as null: it passes through as a given list, and
    // update_promotion then removes the existing links.
    if (value.is_discarded() || value.is_null()) return std::nullopt;
    return id_list(value);
}

using commerce::ProductId;

struct NewCurrency {
    std::string code;
    Json name;
    Json symbol;
    double exchange_rate = 0;
    bool is_base = false;
    static auto fields() {
        using R = NewCurrency;
        // Only is_base has a default, 0, so a currency is added as an ordinary one unless the
        // caller says otherwise.
        return std::tuple{field("code", &R::code), field("name", &R::name), field("symbol", &R::symbol),
                          field("exchange_rate", &R::exchange_rate), field("is_base", &R::is_base, 0)};
    }
};

struct RateChange {
    std::string code;
    double rate = 0;
    static auto fields() { return std::tuple{field("code", &RateChange::code), field("rate", &RateChange::rate)}; }
};

struct BaseCurrency {
    std::string code;
    std::optional<std::string> approval_token;
    static auto fields() {
        // The token may be left out here; whether the change may go ahead without one is decided
        // by the approval check in set_base_currency.
        return std::tuple{field("code", &BaseCurrency::code), field("approval_token", &BaseCurrency::approval_token, nullptr)};
    }
};

void register_currencies(OperationRegistry& r) {
    r.add<NoArguments>({"get_all_currencies", Access::anyone()},
                       [](Database& db, const NoArguments&) -> Json { return get_all_currencies(db); });
    r.add<NewCurrency>({"add_currency", Access::needs("settings_access")}, [](Database& db, const NewCurrency& q) -> Json {
        return add_currency(db, q.code, q.name, q.symbol, q.exchange_rate, q.is_base);
    });
    r.add<RateChange>({"update_exchange_rate", Access::needs("settings_access")}, [](Database& db, const RateChange& q) -> Json {
        // Returns null whether or not a currency has this code, since update_exchange_rate reports
        // no row count.
        update_exchange_rate(db, q.code, q.rate);
        return nullptr;
    });
    r.add<BaseCurrency>({"set_base_currency", Access::needs("settings_access")}, [](Database& db, const BaseCurrency& q) -> Json {
        // The result is false for an unknown code; a refused approval does not arrive here as
        // false.
        return set_base_currency(db, q.code, q.approval_token);
    });
}

// Describes one price lookup. Without a customer only the base price can come out, because
// agreements and price categories are looked up by customer.
struct PriceQuery {
    int64_t product_id = 0;
    std::optional<int64_t> customer_id;
    std::optional<double> quantity;  // null reads as one
    std::optional<std::string> as_of_date;
    static auto fields() {
        using R = PriceQuery;
        // An omitted quantity becomes 1 through the default, while an explicit null stays unset
        // and is replaced in the handler.
        return std::tuple{field("product_id", &R::product_id), parsed("customer_id", &R::customer_id, commerce::positive_id, nullptr),
                          field("quantity", &R::quantity, 1), field("as_of_date", &R::as_of_date, nullptr)};
    }
};

void register_prices(OperationRegistry& r) {
    r.add<PriceQuery>({"get_effective_product_price", Access::logged_in()}, [](Database& db, const PriceQuery& q) -> Json {
        EffectivePrice price = get_effective_product_price(db, q.product_id, q.customer_id, q.quantity.value_or(1.0), q.as_of_date);
        // The source travels with the price so the caller can tell an agreement from a category
        // tier or the plain price.
        return Json::array({price.price, price.source});
    });
}

struct PromotionList {
    bool active_only = false;
    static auto fields() { return std::tuple{field("active_only", &PromotionList::active_only, false)}; }
};

struct PromotionId {
    int64_t promotion_id = 0;
    static auto fields() { return std::tuple{field("promotion_id", &PromotionId::promotion_id)}; }
};

// Inherits from NewPromotion, so the parsed request is handed to add_promotion as it is, without
// copying field by field.
struct PromotionRequest : NewPromotion {
    static auto fields() {
        using R = PromotionRequest;
        return std::tuple{field("name", &R::name),
                          field("discount_type", &R::discount_type),
                          field("discount_value", &R::discount_value),
                          parsed("start_date", &R::start_date, calendar_date),
                          parsed("end_date", &R::end_date, calendar_date),
                          parsed("product_ids", &R::product_ids, id_list),
                          field("apply_to_all", &R::apply_to_all, false)};
    }
};

// Holds a partial update: columns carries the column values the caller named, and product_ids is
// set only when a list was given.
struct PromotionChange {
    int64_t promotion_id = 0;
    Json columns;
    std::optional<std::vector<int64_t>> product_ids;
    static auto fields() {
        using R = PromotionChange;
        // The column names come from the product_promotions table, less id and created_at.
        // update_promotion checks the names again for callers that do not come through this
        // operation.
        return std::tuple{field("promotion_id", &R::promotion_id),
                          given_keywords(commerce::column_params("product_promotions", kPromotionNotSettable), &R::columns),
                          parsed("product_ids", &R::product_ids, given_id_list, Json(Json::value_t::discarded))};
    }
};

struct PriceToDiscount {
    int64_t product_id = 0;
    double original_price = 0;
    static auto fields() {
        return std::tuple{field("product_id", &PriceToDiscount::product_id),
                          field("original_price", &PriceToDiscount::original_price)};
    }
};

void register_promotions(OperationRegistry& r) {
    r.add<PromotionList>({"get_all_promotions", Access::needs("products_view")},
                         [](Database& db, const PromotionList& q) -> Json { return get_all_promotions(db, q.active_only); });
    r.add<PromotionId>({"get_promotion", Access::logged_in()},
                       [](Database& db, const PromotionId& q) -> Json { return get_promotion(db, q.promotion_id); });
    r.add<PromotionId>({"get_promotion_products", Access::logged_in()},
                       [](Database& db, const PromotionId& q) -> Json { return get_promotion_products(db, q.promotion_id); });
    r.add<PromotionRequest>({"add_promotion", Access::needs("promotions_manage")},
                            [](Database& db, const PromotionRequest& promotion) -> Json { return add_promotion(db, promotion); });
    r.add<PromotionChange>({"update_promotion", Access::needs("promotions_manage")}, [](Database& db, const PromotionChange& q) -> Json {
        // Checked first because update_promotion skips its closing rule checks when it finds no
        // stored promotion.
        require_existing_row(db, "product_promotions", q.promotion_id);
        update_promotion(db, q.promotion_id, q.columns, q.product_ids);
        return nullptr;
    });
    r.add<PromotionId>({"delete_promotion", Access::needs("promotions_manage")}, [](Database& db, const PromotionId& q) -> Json {
        // Without this check an unknown id would pass unnoticed, as the deletes would simply match
        // no rows.
        require_existing_row(db, "product_promotions", q.promotion_id);
        delete_promotion(db, q.promotion_id);
        return nullptr;
    });
    // Gives the single promotion row picked by the database query, or null when none is active for
    // the product.
    r.add<ProductId>({"get_product_active_promotion", Access::logged_in()},
                     [](Database& db, const ProductId& q) -> Json { return get_product_active_promotion(db, q.product_id); });
    // Supplies the feed from which PosPromotionBook is built, so its keys and row fields must stay
    // in step with that constructor.
    r.add<NoArguments>({"get_all_active_promotions", Access::logged_in()},
                       [](Database& db, const NoArguments&) -> Json { return get_all_active_promotions(db); });
    r.add<PriceToDiscount>({"calculate_product_discount", Access::logged_in()}, [](Database& db, const PriceToDiscount& q) -> Json {
        // The price comes from the caller and is not looked up, so the discount is worked out on
        // whatever amount was sent.
        return discount_result(calculate_product_discount(db, q.product_id, q.original_price));
    });
}

}  // namespace

void register_pricing_operations(OperationRegistry& registry) {
    register_currencies(registry);
    register_prices(registry);
    register_promotions(registry);
}

}  // namespace orvessa
