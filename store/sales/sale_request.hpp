// The typed request of a sale as callers send it, shared by the operations that make one (the plain sale and
// the till's sale with points and collection), so its parameters are declared once.
#pragma once
#include <tuple>
#include <vector>

#include "store/core/typed_request.hpp"
#include "store/sales/invoice_collection.hpp"
#include "store/sales/invoice_engine.hpp"
#include "store/sales/invoice_internal.hpp"

namespace orvessa {

// Cart lines and checks as callers send them; entries that are not objects are skipped.
std::vector<InvoiceLineInput> lines_from_json(const Json& items);
std::vector<CollectionCheck> checks_from_json(const Json& checks);

// The fields both invoice-making operations start with, in their public order.
template <class Request>
auto invoice_fields() {
    using sales::opt_id;
    return std::tuple{parsed("branch_id", &Request::branch_id, opt_id),
                      parsed("user_id", &Request::user_id, opt_id).acting(),
                      parsed("customer_id", &Request::customer_id, opt_id),
                      parsed("items", &Request::items, lines_from_json),
                      field("subtotal", &Request::subtotal),
                      field("discount_type", &Request::discount_type),
                      field("discount_value", &Request::discount_value),
                      field("tax_rate", &Request::tax_rate),
                      field("tax_amount", &Request::tax_amount),
                      field("total", &Request::total)};
}

struct SaleRequest : InvoiceRequest {
    static auto fields() {
        using R = SaleRequest;
        using sales::opt_id;
        return std::tuple_cat(
            invoice_fields<R>(),
            std::tuple{field("paid_amount", &R::paid_amount), field("payment_method", &R::payment_method),
                       field("notes", &R::notes, nullptr), field("order_type", &R::order_type, "sale").blank_as_fallback(),
                       field("shipping_address", &R::shipping_address, nullptr),
                       field("shipping_phone", &R::shipping_phone, nullptr),
                       field("shipping_status", &R::shipping_status, "none").blank_as_fallback(),
                       field("delivery_fee", &R::delivery_fee, 0), field("is_posted", &R::is_posted, true),
                       field("currency_code", &R::currency_code, "ILS").blank_as_fallback(),
                       field("exchange_rate", &R::exchange_rate, 1.0), parsed("project_id", &R::project_id, opt_id, nullptr),
                       field("site_name", &R::site_name, nullptr)});
    }
};

}  // namespace orvessa
