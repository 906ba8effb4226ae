// The purchase operations as callers see them: JSON arguments converted to the typed purchase request.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/purchasing/purchases.hpp"
#include "store/core/database.hpp"
#include "store/core/text.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa {

namespace {

// Turns JSON arguments into a PurchaseRequest and registers the purchase operations. The field
// table in PurchaseCall ties each argument to its member and, where needed, to a parser or a
// fallback, and the filled request goes to create_purchase, which applies the business rules. The
// parsers mostly replace what they cannot use with empty or zero values and leave the refusal to
// those rules.
std::vector<std::string> serials_of(const Json& value) {
    std::vector<std::string> serials;
    if (value.is_null()) return serials;
    // A single value counts as a list of one, so "A1" gives one serial. The list ["A1", " "] gives
    // one as well, because blanks are dropped after trimming.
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
        // A missing or unusable id becomes 0, which check_purchase_allowed refuses.
        line.product_id = commerce::positive_id(item.value("product_id", Json())).value_or(0);
        line.quantity = commerce::row_number(item, "quantity");
        line.unit_price = commerce::row_number(item, "unit_price");
        // A blank total stays unset so that line_total works it out from quantity and price; a 0
        // stored here would be taken as the stated total.
        if (!commerce::is_blank(item.value("total", Json()))) line.total = commerce::row_number(item, "total");
        line.serials = serials_of(item.value("serials", Json()));
        if (!commerce::is_blank(item.value("quantity_per_unit", Json())))
            line.quantity_per_unit = commerce::row_number(item, "quantity_per_unit");
        line.unit_name = commerce::as_text(item.value("unit_name", Json()));
        lines.push_back(std::move(line));
    }
    return lines;
}

// A purchase with no payment method named is paid in cash.
std::string method_or_cash(const Json& value) {
    std::string method = value_text(value);
    return method.empty() ? "cash" : method;
}

// Deriving from PurchaseRequest lets the handler pass the parsed call straight to create_purchase,
// with no copying between structs. A new argument needs a member in the base and an entry in this
// table.
struct PurchaseCall : PurchaseRequest {
    static auto fields() {
        using R = PurchaseCall;
        return std::tuple{parsed("branch_id", &R::branch_id, commerce::positive_id),
                          parsed("user_id", &R::user_id, commerce::positive_id).acting(),
                          parsed("supplier_id", &R::supplier_id, commerce::positive_id),
                          parsed("items", &R::items, purchase_lines),
                          field("total", &R::total),
                          field("paid_amount", &R::paid_amount),
                          parsed("payment_method", &R::payment_method, method_or_cash),
                          field("tax_amount", &R::tax_amount, 0),
                          field("notes", &R::notes, nullptr),
                          field("currency_code", &R::currency_code, "ILS"),
                          field("exchange_rate", &R::exchange_rate, 1.0),
                          field("is_posted", &R::is_posted, true),
                          parsed("project_id", &R::project_id, commerce::positive_id, nullptr)};
    }
};

struct PurchaseId {
    int64_t purchase_id = 0;
    static auto fields() { return std::tuple{field("purchase_id", &PurchaseId::purchase_id)}; }
};

}  // namespace

void register_purchase_operations(OperationRegistry& r) {
    r.add<NoArguments>({"generate_purchase_number", Access::needs("inventory_adjust")},
                       [](Database& db, const NoArguments&) -> Json { return generate_purchase_number(db); });
    r.add<PurchaseCall>({"create_purchase", Access::needs("inventory_adjust")}, [](Database& db, const PurchaseCall& request) -> Json {
        // The pair goes out as a two-element array, id first, so callers read it by position.
        auto [id, number] = create_purchase(db, request);
        return Json::array({id, number});
    });
    // Reading the lines asks for a supplier right, while the two operations above ask for the
    // inventory one.
    r.add<PurchaseId>({"get_purchase_items", Access::needs("suppliers_view")},  // what the supplier was paid
                      [](Database& db, const PurchaseId& q) -> Json { return get_purchase_items(db, q.purchase_id); });
}

}  // namespace orvessa
