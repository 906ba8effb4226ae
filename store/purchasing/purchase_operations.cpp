// The purchase operations as callers see them: JSON arguments converted to the typed purchase request.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/purchasing/purchases.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

namespace {

std::vector<std::string> serials_of(const Json& value) {
    std::vector<std::string> serials;
    if (value.is_null()) return serials;
    for (const Json& serial : value.is_array() ? value : Json::array({value})) {
        std::string text = commerce::trim_text(commerce::as_text(serial));
        if (!text.empty()) serials.push_back(text);
    }
    return serials;
}

std::vector<PurchaseLineInput> purchase_lines(const Json& items) {
    std::vector<PurchaseLineInput> lines;
    if (!items.is_array()) return lines;
    for (const Json& item : items) {
        if (!item.is_object()) {
            lines.emplace_back();  // refused by the line check
            continue;
        }
        PurchaseLineInput line;
        line.product_id = commerce::positive_id(item.value("product_id", Json())).value_or(0);
        line.quantity = commerce::row_number(item, "quantity");
        line.unit_price = commerce::row_number(item, "unit_price");
        if (!commerce::is_blank(item.value("total", Json()))) line.total = commerce::row_number(item, "total");
        line.serials = serials_of(item.value("serials", Json()));
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

void register_purchase_operations(OperationRegistry& r) {
    r.add({"generate_purchase_number", {}, Access::needs("inventory_adjust")},
          [](Database& db, const Args&) -> Json { return generate_purchase_number(db); });
    r.add({"create_purchase",
           {"branch_id", "user_id", "supplier_id", "items", "total", "paid_amount", "payment_method", {"tax_amount", 0},
            {"notes", nullptr}, {"currency_code", "ILS"}, {"exchange_rate", 1.0}, {"is_posted", true},
            {"project_id", nullptr}},
           Access::needs("inventory_adjust")},
          [](Database& db, const Args& a) -> Json {
              PurchaseRequest request;
              request.branch_id = commerce::positive_id(a["branch_id"]);
              request.user_id = commerce::positive_id(a.acting_user("user_id"));
              request.supplier_id = commerce::positive_id(a["supplier_id"]);
              request.items = purchase_lines(a["items"]);
              request.total = a.num("total");
              request.paid_amount = a.num("paid_amount");
              request.payment_method = a.str("payment_method").empty() ? "cash" : a.str("payment_method");
              request.tax_amount = a.num("tax_amount");
              request.notes = a.opt_str("notes");
              request.currency_code = a.str("currency_code");
              request.exchange_rate = a.num("exchange_rate");
              request.is_posted = a.flag("is_posted");
              request.project_id = commerce::positive_id(a["project_id"]);
              auto [id, number] = create_purchase(db, request);
              return Json::array({id, number});
          });
    r.add({"get_purchase_items", {"purchase_id"}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json { return get_purchase_items(db, a.integer("purchase_id")); });
}

}  // namespace orvessa
