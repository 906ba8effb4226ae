// Operation handlers of currencies, effective prices and promotions.
#include "store/pricing/pricing_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/pricing/currencies_table.hpp"
#include "store/schema/named_fields.hpp"
#include "store/pricing/pricing_rules.hpp"
#include "store/pricing/promotions_store.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

namespace {

const std::set<std::string> kPromotionNotSettable = {"id", "created_at"};

std::vector<int64_t> id_list(const Json& value) {
    std::vector<int64_t> ids;
    if (value.is_null()) return ids;
    if (!value.is_array()) throw ArgumentError("product_ids must be a list of product ids");
    for (const Json& item : value)
        if (auto id = commerce::positive_id(item)) ids.push_back(*id);
    return ids;
}

Json discount_result(const PromotionDiscount& result) {
    return Json::array({result.final_price, result.discount, result.promotion});
}

void register_currencies(OperationRegistry& r) {
    r.add({"get_all_currencies", {}, Access::anyone()}, [](Database& db, const Args&) -> Json { return get_all_currencies(db); });
    r.add({"add_currency", {"code", "name", "symbol", "exchange_rate", {"is_base", 0}}, Access::needs("settings_access")},
          [](Database& db, const Args& a) -> Json {
              return add_currency(db, a.str("code"), a["name"], a["symbol"], a.num("exchange_rate"), a.flag("is_base"));
          });
    r.add({"update_exchange_rate", {"code", "rate"}, Access::needs("settings_access")}, [](Database& db, const Args& a) -> Json {
        update_exchange_rate(db, a.str("code"), a.num("rate"));
        return nullptr;
    });
    r.add({"set_base_currency", {"code", {"approval_token", nullptr}}, Access::needs("settings_access")}, [](Database& db, const Args& a) -> Json {
        return set_base_currency(db, a.str("code"), a.opt_str("approval_token"));
    });
}

void register_prices(OperationRegistry& r) {
    r.add({"get_effective_product_price",
          {"product_id", {"customer_id", nullptr}, {"quantity", 1}, {"as_of_date", nullptr}}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json {
              double quantity = a.is_null("quantity") ? 1.0 : a.num("quantity");
              EffectivePrice price = get_effective_product_price(db, a.integer("product_id"),
                                                                 commerce::positive_id(a["customer_id"]), quantity,
                                                                 a.opt_str("as_of_date"));
              return Json::array({price.price, price.source});
          });
}

void register_promotions(OperationRegistry& r) {
    r.add({"get_all_promotions", {{"active_only", false}}, Access::needs("products_view")},
          [](Database& db, const Args& a) -> Json { return get_all_promotions(db, a.flag("active_only")); });
    r.add({"get_promotion", {"promotion_id"}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json { return get_promotion(db, a.integer("promotion_id")); });
    r.add({"get_promotion_products", {"promotion_id"}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json { return get_promotion_products(db, a.integer("promotion_id")); });
    r.add({"add_promotion",
          {"name", "discount_type", "discount_value", "start_date", "end_date", "product_ids", {"apply_to_all", false}}, Access::needs("promotions_manage")},
          [](Database& db, const Args& a) -> Json {
              return add_promotion(db, {a.str("name"), a.str("discount_type"), a.num("discount_value"),
                                        a.str("start_date"), a.str("end_date"), id_list(a["product_ids"]),
                                        a.flag("apply_to_all")});
          });

    std::vector<Param> update_params = {"promotion_id"};
    for (Param& param : commerce::column_params("product_promotions", kPromotionNotSettable))
        update_params.push_back(std::move(param));
    update_params.emplace_back("product_ids", Json(Json::value_t::discarded));
    r.add({"update_promotion", update_params, Access::needs("promotions_manage")}, [](Database& db, const Args& a) -> Json {
        std::optional<std::vector<int64_t>> product_ids;
        const Json& given = a["product_ids"];
        if (!given.is_discarded() && !given.is_null()) product_ids = id_list(given);
        update_promotion(db, a.integer("promotion_id"),
                         commerce::given_columns(a, "product_promotions", kPromotionNotSettable), product_ids);
        return nullptr;
    });
    r.add({"delete_promotion", {"promotion_id"}, Access::needs("promotions_manage")}, [](Database& db, const Args& a) -> Json {
        delete_promotion(db, a.integer("promotion_id"));
        return nullptr;
    });
    r.add({"get_product_active_promotion", {"product_id"}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        return get_product_active_promotion(db, a.integer("product_id"));
    });
    r.add({"get_all_active_promotions", {}, Access::logged_in()}, [](Database& db, const Args&) -> Json { return get_all_active_promotions(db); });
    r.add({"calculate_product_discount", {"product_id", "original_price"}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        return discount_result(calculate_product_discount(db, a.integer("product_id"), a.num("original_price")));
    });
}

}  // namespace

void register_pricing_operations(OperationRegistry& registry) {
    register_currencies(registry);
    register_prices(registry);
    register_promotions(registry);
}

}  // namespace orvessa
