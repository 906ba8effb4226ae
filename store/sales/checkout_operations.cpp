// The checkout's operations as callers see them: quotations and the till's sale with points and collection.
#include "store/sales/checkout_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/sales/counter_sale.hpp"
#include "store/sales/quotations.hpp"
#include "store/sales/sale_request.hpp"

namespace orvessa {

namespace {

using sales::member;
using sales::opt_id;

std::vector<QuotationLine> quotation_lines(const Json& items) {
    std::vector<QuotationLine> lines;
    if (!items.is_array()) return lines;
    for (const Json& item : items) {
        QuotationLine line;
        line.product_id = opt_id(member(item, "product_id")).value_or(0);
        line.quantity = json_number(member(item, "quantity"));
        line.unit_price = json_number(member(item, "unit_price"));
        line.discount = json_number(member(item, "discount"));
        if (!commerce::is_blank(member(item, "total"))) line.total = json_number(member(item, "total"));
        lines.push_back(line);
    }
    return lines;
}

QuotationRequest quotation_from(const Args& a) {
    QuotationRequest r;
    r.branch_id = opt_id(a["branch_id"]);
    r.user_id = opt_id(a.acting_user("user_id"));
    r.customer_id = opt_id(a["customer_id"]);
    r.items = quotation_lines(a["items"]);
    r.subtotal = a.num("subtotal");
    r.discount_type = a.opt_str("discount_type");
    r.discount_value = a.num("discount_value");
    r.tax_rate = a.num("tax_rate");
    r.tax_amount = a.num("tax_amount");
    r.total = a.num("total");
    r.notes = a.opt_str("notes");
    std::string currency = a.str("currency_code");
    r.currency_code = currency.empty() ? "ILS" : currency;
    r.exchange_rate = a.num("exchange_rate");
    r.project_id = opt_id(a["project_id"]);
    r.site_name = a.opt_str("site_name");
    return r;
}

// create_invoice's arguments, then the loyalty points the sale spends and, for a mixed payment, `collection`
// ({cash_amount, card_amount, checks}); all saved in one transaction.
struct CounterSaleRequest : SaleRequest {
    double redeemed_points = 0;
    Json collection;
    static auto fields() {
        using R = CounterSaleRequest;
        return std::tuple_cat(SaleRequest::fields(), std::tuple{field("redeemed_points", &R::redeemed_points, 0),
                                                                field("collection", &R::collection, nullptr)});
    }
};

std::optional<CounterCollection> collection_from(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    CounterCollection collection;
    collection.cash_amount = json_number(member(value, "cash_amount"));
    collection.card_amount = json_number(member(value, "card_amount"));
    collection.checks = checks_from_json(member(value, "checks"));
    return collection;
}

}  // namespace

void register_checkout_operations(OperationRegistry& r) {
    r.add({"generate_quotation_number", {}, Access::needs("pos_access")},
          [](Database& db, const Args&) -> Json { return generate_quotation_number(db); });
    r.add({"create_quotation",
           {"branch_id", "user_id", "customer_id", "items", "subtotal", "discount_type", "discount_value", "tax_rate",
            "tax_amount", "total", {"notes", nullptr}, {"currency_code", "ILS"}, {"exchange_rate", 1.0},
            {"project_id", nullptr}, {"site_name", nullptr}},
           Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json {
              auto [id, number] = create_quotation(db, quotation_from(a));
              return Json::array({id, number});
          });
    r.add({"get_quotations", {{"status", nullptr}, {"search_text", ""}, {"limit", 300}}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json {
              return get_quotations(db, a.opt_str("status"), a.str("search_text"), static_cast<int>(a.integer("limit")));
          });
    r.add({"get_quotation_with_items", {"quotation_id"}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json { return get_quotation_with_items(db, a.integer("quotation_id")); });
    r.add<CounterSaleRequest>({"create_counter_sale", Access::needs("pos_access")},
                              [](Database& db, const CounterSaleRequest& q) -> Json {
                                  return create_counter_sale(db, q, q.redeemed_points, collection_from(q.collection));
                              });
}

}  // namespace orvessa
