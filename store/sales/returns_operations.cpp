// The return operations as callers see them: JSON arguments converted to the typed return request.
#include "store/sales/returns_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/sales/returns.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

namespace {

using sales::member;
using sales::opt_id;

std::vector<ReturnLineInput> return_lines(const Json& items) {
    std::vector<ReturnLineInput> lines;
    if (!items.is_array()) return lines;
    for (const Json& item : items) {
        ReturnLineInput line;
        line.product_id = opt_id(member(item, "product_id")).value_or(0);
        line.quantity = json_number(member(item, "quantity"));
        line.unit_price = json_number(member(item, "unit_price"));
        if (!commerce::is_blank(member(item, "total"))) line.total = json_number(member(item, "total"));
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

void register_return_operations(OperationRegistry& r) {
    r.add({"generate_return_number", {}, Access::needs("pos_access")},
          [](Database& db, const Args&) -> Json { return generate_return_number(db); });
    r.add({"create_return",
           {"invoice_id", "branch_id", "user_id", "customer_id", "items", "total", "refund_method", {"reason", nullptr},
            {"currency_code", "ILS"}, {"exchange_rate", 1.0}},
           Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json {
              ReturnRequest request;
              request.invoice_id = opt_id(a["invoice_id"]);
              request.branch_id = opt_id(a["branch_id"]);
              request.user_id = opt_id(a.acting_user("user_id"));
              request.customer_id = opt_id(a["customer_id"]);
              request.items = return_lines(a["items"]);
              request.total = a.num("total");
              request.refund_method = a.str("refund_method");
              request.reason = a.opt_str("reason");
              request.currency_code = a.str("currency_code");
              request.exchange_rate = a.num("exchange_rate");
              auto [id, number] = create_return(db, request);
              return Json::array({id, number});
          });
    r.add({"get_all_returns", {{"start_date", nullptr}, {"end_date", nullptr}, {"branch_id", nullptr}},
           Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json {
              return get_all_returns(db, a.opt_str("start_date"), a.opt_str("end_date"), opt_id(a["branch_id"]));
          });
    r.add({"get_return_items", {"return_id"}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json { return get_return_items(db, a.integer("return_id")); });
    r.add({"get_returned_quantities", {"invoice_id"}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json { return get_returned_quantities(db, a.integer("invoice_id")); });
}

}  // namespace orvessa
