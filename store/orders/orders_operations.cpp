// The order operations as callers see them: special orders need their own right; tables and tickets are the
// till's work, except setting a table up, which is the settings' work.
#include "store/orders/orders_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/typed_request.hpp"
#include "store/orders/kitchen_tickets.hpp"
#include "store/orders/restaurant_tables.hpp"
#include "store/orders/special_orders.hpp"
#include "store/schema/named_fields.hpp"

namespace orvessa::orders {

namespace {

using commerce::positive_id;

// Missing keys, and rows that are not objects, both read as null, so callers need only one null
// test. The contains check has to come first, because indexing a const object with an absent key
// is undefined in nlohmann::json. The result is a reference into the row or to one shared static
// null, so it must not outlive the row.
const Json& member(const Json& row, const char* name) {
    static const Json none;
    return row.is_object() && row.contains(name) ? row[name] : none;
}
// Null is the one input that gives no value; an empty string stays a present, empty text. Strings
// are taken directly, while numbers and other kinds go through value_text.
std::optional<std::string> opt_text(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return value.is_string() ? value.get<std::string>() : value_text(value);
}

// An argument that is not an array gives an empty list rather than an error here;
// create_special_order then refuses it, because an order needs at least one line. Elements that
// are not objects are dropped, so [5, {...}] yields one line.
std::vector<SpecialOrderLine> special_order_lines(const Json& items) {
    std::vector<SpecialOrderLine> lines;
    if (!items.is_array()) return lines;
    for (const Json& item : items) {
        if (!item.is_object()) continue;
        // The braces fill SpecialOrderLine by position, and quantity and unit_price are both
        // doubles, so swapping them would still compile. An id that positive_id rejects becomes 0
        // and the line is kept, which leaves the refusal to the product lookup in check_order.
        lines.push_back({positive_id(member(item, "product_id")).value_or(0), commerce::row_number(item, "quantity"),
                         commerce::row_number(item, "unit_price"), opt_text(member(item, "notes"))});
    }
    return lines;
}

// Follows the same tolerance as special_order_lines, but the product id stays optional, so a line
// can carry just a name and still reach the ticket.
std::vector<KitchenTicketLine> ticket_lines(const Json& items) {
    std::vector<KitchenTicketLine> lines;
    if (!items.is_array()) return lines;
    for (const Json& item : items) {
        if (!item.is_object()) continue;
        KitchenTicketLine line;
        line.product_id = positive_id(member(item, "product_id"));
        line.name = opt_text(member(item, "name")).value_or("");
        // A blank quantity keeps the struct's default of 1; calling row_number without this test
        // would overwrite that default.
        if (!commerce::is_blank(member(item, "quantity"))) line.quantity = commerce::row_number(item, "quantity");
        line.notes = opt_text(member(item, "notes"));
        lines.push_back(std::move(line));
    }
    return lines;
}

// Inheriting the request lets the filled arguments be passed straight to create_special_order as
// its base type, with no copying from one struct to another. Ids go through positive_id and the
// item list through special_order_lines, so the order code receives typed values and checks only
// their meaning.
struct SpecialOrderCall : SpecialOrderRequest {
    static auto fields() {
        using R = SpecialOrderCall;
        return std::tuple{parsed("branch_id", &R::branch_id, positive_id, nullptr),
                          parsed("items", &R::items, special_order_lines),
                          parsed("customer_id", &R::customer_id, positive_id, nullptr),
                          parsed("supplier_id", &R::supplier_id, positive_id, nullptr),
                          field("expected_date", &R::expected_date, nullptr),
                          field("deposit_amount", &R::deposit_amount, 0).null_as_fallback(),
                          field("notes", &R::notes, nullptr),
                          parsed("created_by", &R::created_by, positive_id, nullptr).acting()};
    }
};

// created_by is optional: without a usable id the reservation is recorded with a null user, and
// the allocation still goes ahead.
struct Allocation {
    int64_t special_order_id = 0;
    std::optional<int64_t> created_by;
    static auto fields() {
        return std::tuple{field("special_order_id", &Allocation::special_order_id),
                          parsed("created_by", &Allocation::created_by, positive_id, nullptr).acting()};
    }
};

struct TableList {
    bool active_only = true;
    static auto fields() { return std::tuple{field("active_only", &TableList::active_only, true)}; }
};

// area and notes stay Json so that a null can be bound to the INSERT as it is. The default
// capacity of 4 stands both on the member and in fields(); change the two together.
struct TableAdd {
    std::string name;
    int64_t capacity = 4;
    Json area;
    Json notes;
    static auto fields() {
        return std::tuple{field("name", &TableAdd::name), field("capacity", &TableAdd::capacity, 4).null_as_fallback(),
                          field("area", &TableAdd::area, nullptr), field("notes", &TableAdd::notes, nullptr)};
    }
};

// Built once, on the first call, and returned by reference. These names are kept out of the
// arguments that TableChange takes from the table's columns. update_restaurant_table filters again
// with its own list, so a new column must be added there as well before it can be changed.
const std::set<std::string>& not_settable() {
    static const std::set<std::string> columns = {"id", "created_at"};
    return columns;
}

// The changes travel as one Json object because the update works on the keys present in it, and
// typed members could not show which columns the caller named.
struct TableChange {
    int64_t table_id = 0;
    Json columns;
    static auto fields() {
        return std::tuple{field("table_id", &TableChange::table_id),
                          given_keywords(commerce::column_params("restaurant_tables", not_settable()), &TableChange::columns)};
    }
};

// The status arrives as plain text; set_restaurant_table_status decides whether it is one of the
// four allowed words.
struct TableStatus {
    int64_t table_id = 0;
    std::string status;
    static auto fields() { return std::tuple{field("table_id", &TableStatus::table_id), field("status", &TableStatus::status)}; }
};

// reserved_at is optional text, unlike its Json neighbours, because reserve_restaurant_table
// inspects it and substitutes the current time when it is missing or empty. The other details are
// bound to the statement unchanged.
struct TableReservation {
    int64_t table_id = 0;
    Json reservation_name;
    Json reservation_phone;
    std::optional<std::string> reserved_at;
    Json notes;
    static auto fields() {
        using R = TableReservation;
        return std::tuple{field("table_id", &R::table_id), field("reservation_name", &R::reservation_name, nullptr),
                          field("reservation_phone", &R::reservation_phone, nullptr),
                          field("reserved_at", &R::reserved_at, nullptr), field("notes", &R::notes, nullptr)};
    }
};

// The invoice may be null, which seats guests before there is a bill: the table becomes occupied
// with no current invoice.
struct TableSeating {
    int64_t table_id = 0;
    Json invoice_id;
    static auto fields() {
        return std::tuple{field("table_id", &TableSeating::table_id), field("invoice_id", &TableSeating::invoice_id, nullptr)};
    }
};

struct TableId {
    int64_t table_id = 0;
    static auto fields() { return std::tuple{field("table_id", &TableId::table_id)}; }
};

// Works like SpecialOrderCall: the handler passes it on as the KitchenTicketRequest it derives
// from. The table and the invoice are each optional, and the lines come from ticket_lines.
struct TicketCall : KitchenTicketRequest {
    static auto fields() {
        using R = TicketCall;
        return std::tuple{parsed("table_id", &R::table_id, positive_id, nullptr), parsed("items", &R::items, ticket_lines),
                          field("notes", &R::notes, nullptr),
                          parsed("created_by", &R::created_by, positive_id, nullptr).acting(),
                          parsed("invoice_id", &R::invoice_id, positive_id, nullptr)};
    }
};

// No status means tickets of all statuses. The limit of 200 is written on the member and in
// fields(), so keep both equal.
struct TicketList {
    std::optional<std::string> status;
    int limit = 200;
    static auto fields() {
        return std::tuple{field("status", &TicketList::status, nullptr), field("limit", &TicketList::limit, 200)};
    }
};

struct TicketStatus {
    int64_t ticket_id = 0;
    std::string status;
    static auto fields() {
        return std::tuple{field("ticket_id", &TicketStatus::ticket_id), field("status", &TicketStatus::status)};
    }
};

}  // namespace

// Each entry ties an operation name and the right it needs to an argument struct and a handler.
// The struct's fields() describes how the caller's arguments fill it, and the handler then passes
// the typed values to one domain function, whose result becomes Json. Rules about the data itself,
// such as positive quantities, belong in those domain functions, not here.
void register_order_operations(OperationRegistry& r) {
    const Access special = Access::needs("special_orders_manage"), till = Access::needs("pos_access"),
                 setup = Access::needs("settings_access");
    r.add<SpecialOrderCall>({"create_special_order", special},
                            [](Database& db, const SpecialOrderCall& q) -> Json { return create_special_order(db, q); });
    r.add<Allocation>({"allocate_special_order_stock", special}, [](Database& db, const Allocation& q) -> Json {
        return allocate_special_order_stock(db, q.special_order_id, q.created_by);
    });

    r.add<TableList>({"get_restaurant_tables", till},
                     [](Database& db, const TableList& q) -> Json { return get_restaurant_tables(db, q.active_only); });
    r.add<TableAdd>({"add_restaurant_table", setup}, [](Database& db, const TableAdd& q) -> Json {
        return add_restaurant_table(db, q.name, q.capacity, q.area, q.notes);
    });
    // Kept under the settings right because the update reaches the table's name, capacity and
    // active flag, as well as the status, reservation and invoice that the till operations below
    // set.
    r.add<TableChange>({"update_restaurant_table", setup},
                       [](Database& db, const TableChange& q) -> Json { return update_restaurant_table(db, q.table_id, q.columns); });
    r.add<TableStatus>({"set_restaurant_table_status", till},
                       [](Database& db, const TableStatus& q) -> Json { return set_restaurant_table_status(db, q.table_id, q.status); });
    r.add<TableReservation>({"reserve_restaurant_table", till}, [](Database& db, const TableReservation& q) -> Json {
        return reserve_restaurant_table(db, q.table_id, q.reservation_name, q.reservation_phone, q.reserved_at, q.notes);
    });
    r.add<TableSeating>({"occupy_restaurant_table", till},
                        [](Database& db, const TableSeating& q) -> Json { return occupy_restaurant_table(db, q.table_id, q.invoice_id); });
    r.add<TableId>({"clear_restaurant_table", till},
                   [](Database& db, const TableId& q) -> Json { return clear_restaurant_table(db, q.table_id); });

    r.add<NoArguments>({"generate_kitchen_ticket_no", till},
                       [](Database& db, const NoArguments&) -> Json { return generate_kitchen_ticket_no(db); });
    r.add<TicketCall>({"create_kitchen_ticket", till}, [](Database& db, const TicketCall& q) -> Json {
        auto [id, number] = create_kitchen_ticket(db, q);
        // The caller receives a two-element array, for example [17, "KT-YYYYMMDD-00001"], and must
        // read it by position: id first, number second.
        return Json::array({id, number});
    });
    r.add<TicketList>({"get_kitchen_tickets", till},
                      [](Database& db, const TicketList& q) -> Json { return get_kitchen_tickets(db, q.status, q.limit); });
    r.add<TicketStatus>({"update_kitchen_ticket_status", till}, [](Database& db, const TicketStatus& q) -> Json {
        return update_kitchen_ticket_status(db, q.ticket_id, q.status);
    });
}

}  // namespace orvessa::orders
