// The sales operations as callers see them: JSON arguments converted to the engine's typed requests.
#include "store/sales/sales_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/sales/delivery_orders.hpp"
#include "store/sales/invoice_collection.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/sales/invoice_queries.hpp"
#include "store/sales/invoice_reset.hpp"
#include "store/sales/invoice_status.hpp"
#include "store/core/database.hpp"
#include "store/core/typed_request.hpp"
#include "store/sales/price_authority.hpp"
#include "store/sales/sale_request.hpp"

namespace orvessa {

namespace {

using sales::member;
using sales::opt_id;

std::optional<std::string> opt_text(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return commerce::as_text(value);
}

}  // namespace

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
        if (!commerce::is_blank(member(item, "quantity_per_unit")))
            line.quantity_per_unit = json_number(member(item, "quantity_per_unit"));
        line.unit_name = commerce::as_text(member(item, "unit_name"));
        line.serial_number = commerce::as_text(member(item, "serial_number"));
        const Json& modifiers = member(item, "modifiers_data");
        line.modifiers = modifiers.is_array() ? modifiers.dump() : "[]";
        lines.push_back(std::move(line));
    }
    return lines;
}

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

struct MixedSaleRequest : InvoiceRequest {
    double cash_amount = 0;
    double card_amount = 0;
    std::vector<CollectionCheck> checks;
    static auto fields() {
        using R = MixedSaleRequest;
        return std::tuple_cat(
            invoice_fields<R>(),
            std::tuple{field("notes", &R::notes, nullptr), field("order_type", &R::order_type, "sale").blank_as_fallback(),
                       field("currency_code", &R::currency_code, "ILS").blank_as_fallback(),
                       field("exchange_rate", &R::exchange_rate, 1.0), parsed("project_id", &R::project_id, opt_id, nullptr),
                       field("site_name", &R::site_name, nullptr), field("cash_amount", &R::cash_amount, 0),
                       field("card_amount", &R::card_amount, 0), parsed("checks", &R::checks, checks_from_json, nullptr)});
    }
};

struct CollectionRequest : MixedCollection {
    static auto fields() {
        using R = CollectionRequest;
        return std::tuple{parsed("customer_id", &R::customer_id, opt_id),
                          parsed("user_id", &R::user_id, opt_id).acting(),
                          parsed("branch_id", &R::branch_id, opt_id),
                          field("cash_amount", &R::cash_amount, 0),
                          parsed("checks", &R::checks, checks_from_json, nullptr),
                          field("card_amount", &R::card_amount, 0),
                          field("reference_type", &R::reference_type, nullptr),
                          parsed("reference_id", &R::reference_id, opt_id, nullptr),
                          field("notes", &R::notes, nullptr),
                          field("currency_code", &R::currency_code, "ILS").blank_as_fallback(),
                          field("exchange_rate", &R::exchange_rate, 1.0),
                          parsed("project_id", &R::project_id, opt_id, nullptr)};
    }
};

struct InvoiceId {
    int64_t invoice_id = 0;
    static auto fields() { return std::tuple{field("invoice_id", &InvoiceId::invoice_id)}; }
};

struct CustomerId {
    int64_t customer_id = 0;
    static auto fields() { return std::tuple{field("customer_id", &CustomerId::customer_id)}; }
};

struct InvoiceNumber {
    std::string invoice_number;
    static auto fields() { return std::tuple{field("invoice_number", &InvoiceNumber::invoice_number)}; }
};

struct InvoiceBarcode {
    std::string invoice_barcode;
    static auto fields() { return std::tuple{field("invoice_barcode", &InvoiceBarcode::invoice_barcode)}; }
};

struct InvoiceList {
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    std::optional<int64_t> branch_id;
    std::optional<int64_t> user_id;
    static auto fields() {
        using R = InvoiceList;
        return std::tuple{field("start_date", &R::start_date, nullptr), field("end_date", &R::end_date, nullptr),
                          parsed("branch_id", &R::branch_id, opt_id, nullptr),
                          parsed("user_id", &R::user_id, opt_id, nullptr).acting()};
    }
};

struct DeliveryFilter {
    std::optional<std::string> status;
    static auto fields() { return std::tuple{field("status", &DeliveryFilter::status, nullptr)}; }
};

struct ShippingUpdate {
    int64_t invoice_id = 0;
    std::string status;
    bool payment_received = false;
    static auto fields() {
        using R = ShippingUpdate;
        return std::tuple{field("invoice_id", &R::invoice_id), field("status", &R::status),
                          field("payment_received", &R::payment_received, false)};
    }
};

struct StatusUpdate {
    int64_t invoice_id = 0;
    std::string status;
    static auto fields() {
        return std::tuple{field("invoice_id", &StatusUpdate::invoice_id), field("status", &StatusUpdate::status)};
    }
};

struct VoidRequest : InvoiceVoid {
    static auto fields() {
        using R = VoidRequest;
        return std::tuple{field("invoice_id", &R::invoice_id), field("approval_token", &R::approval_token, nullptr),
                          parsed("user_id", &R::user_id, opt_id, nullptr).acting(), field("reason", &R::reason, nullptr)};
    }
};

struct InvoiceReset {
    bool archive = true;
    std::optional<std::string> approval_token;
    std::optional<int64_t> user_id;
    static auto fields() {
        using R = InvoiceReset;
        return std::tuple{field("archive", &R::archive, true), field("approval_token", &R::approval_token, nullptr),
                          parsed("user_id", &R::user_id, opt_id, nullptr).acting()};
    }
};

Json collection_json(const CollectionResult& result) {
    return {{"ok", true},
            {"total_collected", result.total_collected},
            {"cash", result.cash},
            {"card", result.card},
            {"checks_total", result.checks_total},
            {"check_ids", result.check_ids}};
}

}  // namespace

void register_sales_operations(OperationRegistry& r) {
    r.add<NoArguments>({"generate_invoice_number", Access::needs("pos_access")},
                       [](Database& db, const NoArguments&) -> Json { return generate_invoice_number(db); });
    r.add<InvoiceNumber>({"generate_invoice_barcode", Access::needs("pos_access")},
                         [](Database&, const InvoiceNumber& q) -> Json { return generate_invoice_barcode(q.invoice_number); });
    r.add<SaleRequest>({"create_invoice", Access::needs("pos_access")},
                       [](Database& db, const SaleRequest& sale, const Args& args) -> Json {
                           sales::require_store_prices(db, args, sale, 0);
                           return create_invoice(db, sale);
                       });
    r.add<MixedSaleRequest>({"create_invoice_with_mixed_collection", Access::needs("pos_access")},
                            [](Database& db, const MixedSaleRequest& sale, const Args& args) -> Json {
                                sales::require_store_prices(db, args, sale, 0);
                                return create_invoice_with_mixed_collection(db, sale, sale.cash_amount, sale.card_amount,
                                                                            sale.checks);
                            });
    r.add<CollectionRequest>({"register_customer_mixed_collection", Access::needs("customers_manage")},
                             [](Database& db, const CollectionRequest& collection) -> Json {
                                 return collection_json(register_customer_mixed_collection(db, collection));
                             });
    r.add<CustomerId>({"get_customer_open_invoices", Access::needs("customers_view")},
                      [](Database& db, const CustomerId& q) -> Json { return get_customer_open_invoices(db, q.customer_id); });
    r.add<InvoiceId>({"post_invoice", Access::needs("pos_access")}, [](Database& db, const InvoiceId& q) -> Json {
        auto [ok, message] = post_invoice(db, q.invoice_id);
        return Json::array({ok, message});
    });
    r.add<InvoiceList>({"get_invoices", Access::needs("reports_view"), Memo{10, kReportingCaches}},
                       [](Database& db, const InvoiceList& q) -> Json {
                           return get_invoices(db, q.start_date, q.end_date, q.branch_id, q.user_id);
                       });
    r.add<InvoiceId>({"get_invoice_by_id", Access::logged_in()},
                     [](Database& db, const InvoiceId& q) -> Json { return get_invoice_by_id(db, q.invoice_id); });
    r.add<InvoiceId>({"get_invoice_items", Access::logged_in()},
                     [](Database& db, const InvoiceId& q) -> Json { return get_invoice_items(db, q.invoice_id); });
    r.add<InvoiceNumber>({"get_invoice_by_number", Access::logged_in()},
                         [](Database& db, const InvoiceNumber& q) -> Json { return get_invoice_by_number(db, q.invoice_number); });
    r.add<InvoiceBarcode>({"get_invoice_by_barcode", Access::logged_in()}, [](Database& db, const InvoiceBarcode& q) -> Json {
        return get_invoice_by_barcode(db, q.invoice_barcode);
    });
    r.add<DeliveryFilter>({"get_delivery_orders", Access::needs("pos_access")},
                          [](Database& db, const DeliveryFilter& q) -> Json { return get_delivery_orders(db, q.status); });
    r.add<ShippingUpdate>({"update_invoice_shipping", Access::needs("pos_access")}, [](Database& db, const ShippingUpdate& q) -> Json {
        return update_invoice_shipping(db, q.invoice_id, q.status, q.payment_received);
    });
    r.add<StatusUpdate>({"update_invoice_status", Access::needs("pos_access")},
                        [](Database& db, const StatusUpdate& q, const Args& a) -> Json {
                            const Actor* caller = a.actor();
                            std::optional<int64_t> user;
                            if (caller && caller->is_user()) user = caller->user_id;
                            return update_invoice_status(db, q.invoice_id, q.status, user);
                        });
    r.add<VoidRequest>({"void_invoice", Access::needs("pos_access")},
                       [](Database& db, const VoidRequest& q) -> Json { return void_invoice(db, q); });
    r.add<InvoiceReset>({"reset_invoices", Access::needs("invoice_reset")}, [](Database& db, const InvoiceReset& q) -> Json {
        return reset_invoices(db, q.archive, q.approval_token, q.user_id);
    });
    r.add<NoArguments>({"get_archived_invoices_count", Access::needs("reports_view")},
                       [](Database& db, const NoArguments&) -> Json { return get_archived_invoices_count(db); });
}

}  // namespace orvessa
