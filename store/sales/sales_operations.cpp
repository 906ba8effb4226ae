// The sales operations as callers see them: JSON arguments converted to the engine's typed requests.
#include "store/sales/sales_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/sales/delivery_orders.hpp"
#include "store/sales/invoice_collection.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/sales/invoice_queries.hpp"
#include "store/sales/invoice_reset.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

namespace {

using sales::member;
using sales::opt_id;

std::optional<std::string> opt_text(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return commerce::as_text(value);
}

std::vector<InvoiceLineInput> lines_from_json(const Json& items) {
    std::vector<InvoiceLineInput> lines;
    if (!items.is_array()) return lines;
    for (const Json& item : items) {
        InvoiceLineInput line;
        line.product_id = opt_id(member(item, "product_id")).value_or(0);
        line.quantity = json_number(member(item, "quantity"));
        const Json& price = member(item, "unit_price").is_null() ? member(item, "price") : member(item, "unit_price");
        line.unit_price = json_number(price);
        if (!commerce::is_blank(member(item, "total"))) line.total = json_number(member(item, "total"));
        line.discount = json_number(member(item, "discount"));
        line.serial_number = commerce::as_text(member(item, "serial_number"));
        const Json& modifiers = member(item, "modifiers_data");
        line.modifiers = modifiers.is_array() ? modifiers.dump() : "[]";
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

std::vector<CollectionCheck> checks_from_json(const Json& checks) {
    std::vector<CollectionCheck> out;
    if (!checks.is_array()) return out;
    for (const Json& check : checks) {
        if (!check.is_object()) continue;
        CollectionCheck entry;
        entry.check_number = commerce::as_text(member(check, "check_number"));
        entry.bank_name = commerce::as_text(member(check, "bank_name"));
        entry.branch_name = opt_text(member(check, "branch_name"));
        entry.amount = json_number(member(check, "amount"));
        entry.due_date = commerce::as_text(member(check, "due_date"));
        entry.notes = opt_text(member(check, "notes"));
        out.push_back(std::move(entry));
    }
    return out;
}

namespace {

std::string text_or(const Args& a, const char* name, const char* fallback) {
    std::string text = a.str(name);
    return text.empty() ? fallback : text;
}

// The fields both invoice-making operations share.
InvoiceRequest request_from(const Args& a) {
    InvoiceRequest r;
    r.branch_id = opt_id(a["branch_id"]);
    r.user_id = opt_id(a.acting_user("user_id"));
    r.customer_id = opt_id(a["customer_id"]);
    r.items = lines_from_json(a["items"]);
    r.subtotal = a.num("subtotal");
    r.discount_type = a.opt_str("discount_type");
    r.discount_value = a.num("discount_value");
    r.tax_rate = a.num("tax_rate");
    r.tax_amount = a.num("tax_amount");
    r.total = a.num("total");
    r.notes = a.opt_str("notes");
    r.order_type = text_or(a, "order_type", "sale");
    r.currency_code = text_or(a, "currency_code", "ILS");
    r.exchange_rate = a.num("exchange_rate");
    r.project_id = opt_id(a["project_id"]);
    r.site_name = a.opt_str("site_name");
    return r;
}

std::vector<Param> invoice_params(std::vector<Param> tail) {
    std::vector<Param> params = {"branch_id", "user_id", "customer_id", "items", "subtotal", "discount_type",
                                 "discount_value", "tax_rate", "tax_amount", "total"};
    params.insert(params.end(), tail.begin(), tail.end());
    return params;
}

Json collection_json(const CollectionResult& result) {
    return {{"ok", true},
            {"total_collected", result.total_collected},
            {"cash", result.cash},
            {"card", result.card},
            {"checks_total", result.checks_total},
            {"check_ids", result.check_ids}};
}

}  // namespace

InvoiceRequest sale_request_from(const Args& a) {
    InvoiceRequest r = request_from(a);
    r.paid_amount = a.num("paid_amount");
    r.payment_method = a.str("payment_method");
    r.shipping_address = a.opt_str("shipping_address");
    r.shipping_phone = a.opt_str("shipping_phone");
    r.shipping_status = text_or(a, "shipping_status", "none");
    r.delivery_fee = a.num("delivery_fee");
    r.is_posted = a.flag("is_posted");
    return r;
}

std::vector<Param> sale_params(std::vector<Param> tail) {
    std::vector<Param> params = invoice_params(
        {"paid_amount", "payment_method", {"notes", nullptr}, {"order_type", "sale"}, {"shipping_address", nullptr},
         {"shipping_phone", nullptr}, {"shipping_status", "none"}, {"delivery_fee", 0}, {"is_posted", true},
         {"currency_code", "ILS"}, {"exchange_rate", 1.0}, {"project_id", nullptr}, {"site_name", nullptr}});
    params.insert(params.end(), tail.begin(), tail.end());
    return params;
}

void register_sales_operations(OperationRegistry& r) {
    r.add({"generate_invoice_number", {}, Access::needs("pos_access")}, [](Database& db, const Args&) -> Json { return generate_invoice_number(db); });
    r.add({"generate_invoice_barcode", {"invoice_number"}, Access::needs("pos_access")},
          [](Database&, const Args& a) -> Json { return generate_invoice_barcode(a.str("invoice_number")); });
    r.add({"create_invoice", sale_params({}), Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json { return create_invoice(db, sale_request_from(a)); });
    r.add({"create_invoice_with_mixed_collection",
          invoice_params({{"notes", nullptr}, {"order_type", "sale"}, {"currency_code", "ILS"}, {"exchange_rate", 1.0},
                          {"project_id", nullptr}, {"site_name", nullptr}, {"cash_amount", 0}, {"card_amount", 0},
                          {"checks", nullptr}}), Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json {
              return create_invoice_with_mixed_collection(db, request_from(a), a.num("cash_amount"),
                                                          a.num("card_amount"), checks_from_json(a["checks"]));
          });
    r.add({"register_customer_mixed_collection",
          {"customer_id", "user_id", "branch_id", {"cash_amount", 0}, {"checks", nullptr}, {"card_amount", 0},
           {"reference_type", nullptr}, {"reference_id", nullptr}, {"notes", nullptr}, {"currency_code", "ILS"},
           {"exchange_rate", 1.0}, {"project_id", nullptr}}, Access::needs("customers_manage")},
          [](Database& db, const Args& a) -> Json {
              MixedCollection c;
              c.customer_id = opt_id(a["customer_id"]);
              c.user_id = opt_id(a.acting_user("user_id"));
              c.branch_id = opt_id(a["branch_id"]);
              c.cash_amount = a.num("cash_amount");
              c.card_amount = a.num("card_amount");
              c.checks = checks_from_json(a["checks"]);
              c.reference_type = a.opt_str("reference_type");
              c.reference_id = opt_id(a["reference_id"]);
              c.notes = a.opt_str("notes");
              c.currency_code = text_or(a, "currency_code", "ILS");
              c.exchange_rate = a.num("exchange_rate");
              c.project_id = opt_id(a["project_id"]);
              return collection_json(register_customer_mixed_collection(db, c));
          });
    r.add({"get_customer_open_invoices", {"customer_id"}, Access::needs("customers_view")},
          [](Database& db, const Args& a) -> Json { return get_customer_open_invoices(db, a.integer("customer_id")); });
    r.add({"post_invoice", {"invoice_id"}, Access::needs("pos_access")}, [](Database& db, const Args& a) -> Json {
        auto [ok, message] = post_invoice(db, a.integer("invoice_id"));
        return Json::array({ok, message});
    });
    r.add({"get_invoices", {{"start_date", nullptr}, {"end_date", nullptr}, {"branch_id", nullptr}, {"user_id", nullptr}}, Access::needs("reports_view"), Memo{10, kReportingCaches}},
          [](Database& db, const Args& a) -> Json {
              return get_invoices(db, a.opt_str("start_date"), a.opt_str("end_date"), opt_id(a["branch_id"]),
                                  opt_id(a.acting_user("user_id")));
          });
    r.add({"get_invoice_by_id", {"invoice_id"}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json { return get_invoice_by_id(db, a.integer("invoice_id")); });
    r.add({"get_invoice_items", {"invoice_id"}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json { return get_invoice_items(db, a.integer("invoice_id")); });
    r.add({"get_invoice_by_number", {"invoice_number"}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json { return get_invoice_by_number(db, a.str("invoice_number")); });
    r.add({"get_invoice_by_barcode", {"invoice_barcode"}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json { return get_invoice_by_barcode(db, a.str("invoice_barcode")); });
    r.add({"get_delivery_orders", {{"status", nullptr}}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json { return get_delivery_orders(db, a.opt_str("status")); });
    r.add({"update_invoice_shipping", {"invoice_id", "status", {"payment_received", false}}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json {
              return update_invoice_shipping(db, a.integer("invoice_id"), a.str("status"), a.flag("payment_received"));
          });
    r.add({"update_invoice_status", {"invoice_id", "status"}, Access::needs("pos_access")}, [](Database& db, const Args& a) -> Json {
        return update_invoice_status(db, a.integer("invoice_id"), a.str("status"));
    });
    r.add({"reset_invoices", {{"archive", true}, {"approval_token", nullptr}, {"user_id", nullptr}}, Access::needs("invoice_reset")},
          [](Database& db, const Args& a) -> Json {
              return reset_invoices(db, a.flag("archive"), a.opt_str("approval_token"), opt_id(a.acting_user("user_id")));
          });
    r.add({"get_archived_invoices_count", {}, Access::needs("reports_view")},
          [](Database& db, const Args&) -> Json { return get_archived_invoices_count(db); });
}

}  // namespace orvessa
