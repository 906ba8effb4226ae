// The checkout's operations as callers see them: quotations (and their conversion) and the till's sale with
// points and collection.
#include "store/sales/checkout_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/typed_request.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/sales/counter_sale.hpp"
#include "store/sales/quotations.hpp"
#include "store/sales/price_authority.hpp"
#include "store/sales/sale_request.hpp"
#include "store/sales/sale_settlement.hpp"

namespace orvessa {

namespace {

using sales::member;
using sales::opt_id;

// Turns the till's JSON arguments into typed quotation and sale requests and registers the
// operations that take them. Each call type lists its arguments in fields(), and a handler
// receives the filled object, calls the matching function and returns the result as JSON.
// Quotation calls pass straight through. A counter sale goes first to require_store_prices and
// only then to create_counter_sale, along with its points and collection.
std::vector<QuotationLine> quotation_lines(const Json& items) {
    std::vector<QuotationLine> lines;
    if (!items.is_array()) return lines;
    for (const Json& item : items) {
        QuotationLine line;
        // A line without a usable product id is kept with id 0 rather than dropped, so the number
        // of lines still matches the request.
        line.product_id = opt_id(member(item, "product_id")).value_or(0);
        line.quantity = json_number(member(item, "quantity"));
        line.unit_price = json_number(member(item, "unit_price"));
        line.discount = json_number(member(item, "discount"));
        // Left unset when blank, which keeps a missing total apart from a stated total of 0.
        if (!commerce::is_blank(member(item, "total"))) line.total = json_number(member(item, "total"));
        lines.push_back(line);
    }
    return lines;
}

// Adds only the argument table to QuotationRequest, so the handler can pass the parsed call
// directly to create_quotation.
struct QuotationCall : QuotationRequest {
    static auto fields() {
        using R = QuotationCall;
        return std::tuple{parsed("branch_id", &R::branch_id, opt_id),
                          parsed("user_id", &R::user_id, opt_id).acting(),
                          parsed("customer_id", &R::customer_id, opt_id),
                          parsed("items", &R::items, quotation_lines),
                          field("subtotal", &R::subtotal),
                          field("discount_type", &R::discount_type),
                          field("discount_value", &R::discount_value),
                          field("tax_rate", &R::tax_rate),
                          field("tax_amount", &R::tax_amount),
                          field("total", &R::total),
                          field("notes", &R::notes, nullptr),
                          field("currency_code", &R::currency_code, "ILS").blank_as_fallback(),
                          field("exchange_rate", &R::exchange_rate, 1.0),
                          parsed("project_id", &R::project_id, opt_id, nullptr),
                          field("site_name", &R::site_name, nullptr)};
    }
};

struct QuotationList {
    std::optional<std::string> status;
    std::string search_text;
    int limit = 300;
    static auto fields() {
        // A call that names no status leaves it empty, which is different from an empty text. The
        // limit of 300 also stands as the member's initial value, so change the two together.
        return std::tuple{field("status", &QuotationList::status, nullptr), field("search_text", &QuotationList::search_text, ""),
                          field("limit", &QuotationList::limit, 300)};
    }
};

struct QuotationId {
    int64_t quotation_id = 0;
    static auto fields() { return std::tuple{field("quotation_id", &QuotationId::quotation_id)}; }
};

struct QuotationConversion {
    int64_t quotation_id = 0;
    std::optional<int64_t> user_id;
    // The user has a null fallback and may be absent, while the quotation id has no fallback.
    static auto fields() {
        using R = QuotationConversion;
        return std::tuple{field("quotation_id", &R::quotation_id), parsed("user_id", &R::user_id, sales::opt_id, nullptr).acting()};
    }
};

// create_invoice's arguments, then the loyalty points the sale spends and, for a mixed payment, `collection`
// ({cash_amount, card_amount, checks}); all saved in one transaction.
struct CounterSaleRequest : SaleRequest {
    double redeemed_points = 0;
    // Stays raw JSON until the handler passes it to collection_from; null stands for a sale
    // without a split payment.
    Json collection;
    static auto fields() {
        using R = CounterSaleRequest;
        // Appends two entries to the sale's own table, so an argument added to SaleRequest is
        // accepted here too without a second edit.
        return std::tuple_cat(SaleRequest::fields(), std::tuple{field("redeemed_points", &R::redeemed_points, 0),
                                                                field("collection", &R::collection, nullptr)});
    }
};

// An object such as {cash_amount: 60, card_amount: 40} becomes a collection of 60 and 40. Anything
// but an object gives no collection at all, which is not the same as one with zero amounts: an
// empty object still produces a collection.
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
    r.add<NoArguments>({"generate_quotation_number", Access::needs("pos_access")},
                       [](Database& db, const NoArguments&) -> Json { return generate_quotation_number(db); });
    r.add<QuotationCall>({"create_quotation", Access::needs("pos_access")}, [](Database& db, const QuotationCall& request) -> Json {
        // The pair is unpacked and sent as an array, id first and number second, the same shape
        // create_purchase returns.
        auto [id, number] = create_quotation(db, request);
        return Json::array({id, number});
    });
    r.add<QuotationList>({"get_quotations", Access::needs("pos_access")}, [](Database& db, const QuotationList& q) -> Json {
        return get_quotations(db, q.status, q.search_text, q.limit);
    });
    r.add<QuotationId>({"get_quotation_with_items", Access::needs("pos_access")},
                       [](Database& db, const QuotationId& q) -> Json { return get_quotation_with_items(db, q.quotation_id); });
    r.add<QuotationConversion>({"convert_quotation_to_invoice", Access::needs("pos_access")},
                               [](Database& db, const QuotationConversion& q) -> Json {
                                   return convert_quotation_to_invoice(db, q.quotation_id, q.user_id);
                               });
    // Takes the raw arguments beside the parsed request, because the price check below is given
    // both.
    r.add<CounterSaleRequest>({"create_counter_sale", Access::needs("pos_access")},
                              [](Database& db, const CounterSaleRequest& q, const Args& args) -> Json {
                                  // Must come before the sale is created. Its result is not used,
                                  // so throwing is the one way it can stop the sale, and at that
                                  // point create_counter_sale has not been called. The value of
                                  // the points is worked out from the database and the number
                                  // redeemed, not read from an amount in the request.
                                  sales::require_store_prices(db, args, q, sales::loyalty_points_value(db, q.redeemed_points));
                                  return create_counter_sale(db, q, q.redeemed_points, collection_from(q.collection));
                              });
}

}  // namespace orvessa
