// Kitchen tickets: numbered under the write lock so two tills never print the same number.
#include "store/orders/kitchen_tickets.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/document_numbers.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::orders {

namespace {

// An empty optional becomes JSON null, so an absent table, invoice, note or user can be bound as
// SQL NULL.
Json opt(const std::optional<int64_t>& value) { return value ? Json(*value) : Json(nullptr); }
Json opt(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// The parts run from year to second at fixed width, so sorting created_at as text also sorts it by
// time.
std::string local_iso_now() { return format_local(clock().now(), "%Y-%m-%dT%H:%M:%S"); }

void require_status(const std::string& status) {
    if (!is_ticket_status(status))
        throw UserError("invalid_status", "حالة التذكرة غير صالحة: " + status, "Invalid ticket status: " + status);
}

}  // namespace

// The full list of accepted ticket states. The comparison is exact, so a different case or a stray
// space is refused.
bool is_ticket_status(const std::string& status) {
    return status == "queued" || status == "preparing" || status == "ready" || status == "served" ||
           status == "cancelled";
}

// Creation calls this after opening its write transaction and inserts the ticket before
// committing, so choosing the number and storing it happen under one lock.
std::string generate_kitchen_ticket_no(Database& db) {
    return next_day_number(db.get_connection(), "KT-", "kitchen_tickets", "ticket_no", 5);
}

// Stores the ticket, its lines and the table's new state in one transaction and returns the
// ticket's id with its printed number. The request is checked first, so a bad one is refused
// before a lock is taken or a number chosen.
std::pair<int64_t, std::string> create_kitchen_ticket(Database& db, const KitchenTicketRequest& r) {
    if (r.items.empty()) throw UserError("empty_ticket", "لا توجد أصناف لإرسالها للمطبخ", "The ticket has no items");
    // Writing the test as !(quantity > 0) also catches NaN, for which every comparison is false.
    // Infinity passes that test and needs isfinite.
    for (const KitchenTicketLine& line : r.items)
        if (!(line.quantity > 0) || !std::isfinite(line.quantity))
            throw UserError("invalid_quantity", "كمية الصنف يجب أن تكون أكبر من صفر",
                            "Every line needs a quantity greater than zero");
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    const std::string number = generate_kitchen_ticket_no(db);
    // Taken once, so the ticket and all its lines carry the same time.
    const std::string now = local_iso_now();
    connection.execute(
        "INSERT INTO kitchen_tickets (ticket_no, table_id, invoice_id, status, notes, created_by, created_at, "
        "updated_at) VALUES (?, ?, ?, 'queued', ?, ?, ?, ?)",
        Json::array({number, opt(r.table_id), opt(r.invoice_id), opt(r.notes), opt(r.created_by), now, now}));
    // Must be read before the lines are inserted, because each insert on this connection replaces
    // the last row id.
    const int64_t id = connection.last_insert_rowid();
    // Prepared once and run again for each line. The bind numbers in the loop follow the order of
    // these placeholders.
    Statement line_insert = connection.prepare(
        "INSERT INTO kitchen_ticket_items (ticket_id, product_id, product_name, quantity, notes, status, created_at) "
        "VALUES (?, ?, ?, ?, ?, 'queued', ?)");
    for (const KitchenTicketLine& line : r.items) {
        line_insert.bind_int(1, id).bind(2, opt(line.product_id)).bind_text(3, line.name);
        line_insert.bind_double(4, line.quantity).bind(5, opt(line.notes)).bind_text(6, now);
        line_insert.run();
    }
    // A ticket without a table skips this step. A null is_active counts as active, and an inactive
    // or unknown table is left alone without failing the ticket.
    if (r.table_id)
        connection.execute(
            "UPDATE restaurant_tables SET status = 'occupied' WHERE id = ? AND COALESCE(is_active, 1) = 1",
            Json::array({*r.table_id}));
    transaction.commit();
    return {id, number};
}

Json get_kitchen_tickets(Database& db, const std::optional<std::string>& status, int limit) {
    Connection& connection = db.get_connection();
    // The LEFT JOINs keep tickets that have no table or no known creator, with null names.
    std::string sql =
        "SELECT t.*, rt.name AS table_name, u.full_name AS created_by_name FROM kitchen_tickets t "
        "LEFT JOIN restaurant_tables rt ON rt.id = t.table_id LEFT JOIN users u ON u.id = t.created_by";
    Json params = Json::array();
    // A missing or blank status lists tickets in every state. An unknown one is not refused here,
    // it just matches nothing.
    const std::string wanted = trim_text(status.value_or(""));
    if (!wanted.empty()) {
        sql += " WHERE t.status = ?";
        params.push_back(wanted);
    }
    sql += " ORDER BY t.created_at DESC, t.id DESC LIMIT ?";
    // A negative limit would mean no limit to SQLite, so it becomes 0.
    params.push_back(std::max(0, limit));
    Json tickets = connection.query(sql, params);
    // With no tickets there are no ids to look up, so the second query is skipped.
    if (tickets.empty()) return tickets;
    // The lines of every listed ticket in one query, not one per ticket.
    std::string ids;
    // Joins the ids into a list such as "7,6,5". They are read as integers from the rows just
    // fetched, so no request text enters the SQL.
    for (const Json& ticket : tickets) ids += (ids.empty() ? "" : ",") + std::to_string(ticket["id"].get<int64_t>());
    std::map<int64_t, Json> lines;
    // The first push_back turns a new null map entry into an array. Ordering by id keeps each
    // ticket's lines in the order they were entered.
    for (Json& line : connection.query("SELECT * FROM kitchen_ticket_items WHERE ticket_id IN (" + ids + ") ORDER BY id",
                                       Json::array()))
        lines[line["ticket_id"].get<int64_t>()].push_back(std::move(line));
    for (Json& ticket : tickets) {
        auto found = lines.find(ticket["id"].get<int64_t>());
        // A ticket without lines gets an empty array, so "items" is an array on every ticket.
        ticket["items"] = found == lines.end() ? Json::array() : std::move(found->second);
    }
    return tickets;
}

// An invalid status throws before the transaction opens, while an unknown ticket id returns false.
// Only the ticket's own row is updated: its lines and its table keep their status.
bool update_kitchen_ticket_status(Database& db, int64_t ticket_id, const std::string& status) {
    require_status(status);
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    const int64_t changed = connection.execute("UPDATE kitchen_tickets SET status = ?, updated_at = ? WHERE id = ?",
                                               Json::array({status, local_iso_now(), ticket_id}));
    transaction.commit();
    return changed > 0;
}

}  // namespace orvessa::orders
