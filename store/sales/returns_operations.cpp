// The return operations as callers see them: JSON arguments converted to the typed return request.
#include "store/sales/returns_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/sales/returnable_lines.hpp"
#include "store/sales/returns.hpp"
#include "store/core/database.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa {

namespace {

using sales::member;
using sales::opt_id;

// Anything but an array yields no lines rather than an error here, so an empty list reaches
// create_return.
std::vector<ReturnLineInput> return_lines(const Json& items) {
    std::vector<ReturnLineInput> lines;
    if (!items.is_array()) return lines;
    for (const Json& item : items) {
        ReturnLineInput line;
        // A product id that cannot be read becomes 0, and the line is kept.
        line.product_id = opt_id(member(item, "product_id")).value_or(0);
        line.quantity = json_number(member(item, "quantity"));
        line.unit_price = json_number(member(item, "unit_price"));
        // A blank total stays unset, which asks for quantity x price; an explicit 0 is kept as a
        // real total of zero.
        if (!commerce::is_blank(member(item, "total"))) line.total = json_number(member(item, "total"));
        line.invoice_item_id = opt_id(member(item, "invoice_item_id"));
        lines.push_back(line);
    }
    return lines;
}

// Deriving from ReturnRequest lets the parsed call go straight to create_return, with no copying
// between two structs. A new request member is filled from JSON only once it is also listed in
// fields().
struct ReturnCall : ReturnRequest {
    static auto fields() {
        using R = ReturnCall;
        // The ILS and 1.0 given here repeat the defaults in ReturnRequest, so change both places
        // together.
        return std::tuple{parsed("invoice_id", &R::invoice_id, opt_id),
                          parsed("branch_id", &R::branch_id, opt_id),
                          parsed("user_id", &R::user_id, opt_id).acting(),
                          parsed("customer_id", &R::customer_id, opt_id),
                          parsed("items", &R::items, return_lines),
                          field("total", &R::total),
                          field("refund_method", &R::refund_method),
                          field("reason", &R::reason, nullptr),
                          field("currency_code", &R::currency_code, "ILS"),
                          field("exchange_rate", &R::exchange_rate, 1.0)};
    }
};

// The dates and branch are passed on as optionals, and get_all_returns adds no clause for a
// missing one.
struct ReturnList {
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    std::optional<int64_t> branch_id;
    static auto fields() {
        return std::tuple{field("start_date", &ReturnList::start_date, nullptr), field("end_date", &ReturnList::end_date, nullptr),
                          parsed("branch_id", &ReturnList::branch_id, opt_id, nullptr)};
    }
};

struct ReturnId {
    int64_t return_id = 0;
    static auto fields() { return std::tuple{field("return_id", &ReturnId::return_id)}; }
};

// Shared by get_returned_quantities and get_returnable_lines, so a change to its fields alters the
// arguments of both.
struct InvoiceId {
    int64_t invoice_id = 0;
    static auto fields() { return std::tuple{field("invoice_id", &InvoiceId::invoice_id)}; }
};

}  // namespace

// Ties each operation name to its argument type and handler. All of them ask for pos_access, the
// reading ones as well as create_return.
void register_return_operations(OperationRegistry& r) {
    // ReturnCall has no field for a number, so one fetched here is not handed to create_return.
    // The number that counts for a saved return is the one create_return gives back.
    r.add<NoArguments>({"generate_return_number", Access::needs("pos_access")},
                       [](Database& db, const NoArguments&) -> Json { return generate_return_number(db); });
    r.add<ReturnCall>({"create_return", Access::needs("pos_access")}, [](Database& db, const ReturnCall& request) -> Json {
        auto [id, number] = create_return(db, request);
        // Callers get a two-element array read by position, id first: for example [57,
        // "RET-YYYYMMDD-0001"].
        return Json::array({id, number});
    });
    r.add<ReturnList>({"get_all_returns", Access::needs("pos_access")}, [](Database& db, const ReturnList& q) -> Json {
        return get_all_returns(db, q.start_date, q.end_date, q.branch_id);
    });
    r.add<ReturnId>({"get_return_items", Access::needs("pos_access")},
                    [](Database& db, const ReturnId& q) -> Json { return get_return_items(db, q.return_id); });
    // Answers per product in base pieces, while get_returnable_lines below answers per sold line,
    // so a product sold on two lines has one row here and two there.
    r.add<InvoiceId>({"get_returned_quantities", Access::needs("pos_access")},
                     [](Database& db, const InvoiceId& q) -> Json { return get_returned_quantities(db, q.invoice_id); });
    r.add<InvoiceId>({"get_returnable_lines", Access::needs("pos_access")},
                     [](Database& db, const InvoiceId& q) -> Json { return get_returnable_lines(db, q.invoice_id); });
}

}  // namespace orvessa
