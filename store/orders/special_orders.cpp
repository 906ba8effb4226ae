// Special orders are written whole; allocation reserves only what the branch really has free.
#include "store/orders/special_orders.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/document_numbers.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/stock/reservations.hpp"

namespace orvessa::orders {

namespace {

// Turns an absent value into a Json null, which is stored as SQL NULL. The overloads cover the ids
// and the texts of a request.
Json opt(const std::optional<int64_t>& value) { return value ? Json(*value) : Json(nullptr); }
Json opt(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// Stops at the first problem found. It only reads, so it can run before the write transaction is
// opened.
void check_order(Connection& connection, const SpecialOrderRequest& request) {
    if (request.items.empty()) throw UserError("special_order_items_required", "Special order items are required");
    for (const SpecialOrderLine& line : request.items) {
        // Written as a negated comparison so that NaN, which compares false with everything, is
        // refused; infinity passes the comparison and is caught by isfinite.
        if (!(line.quantity > 0) || !std::isfinite(line.quantity))
            throw UserError("invalid_quantity", "كمية الصنف يجب أن تكون أكبر من صفر",
                            "Every line needs a quantity greater than zero");
        // Zero is allowed, so a line may be free of charge.
        if (!std::isfinite(line.unit_price) || line.unit_price < 0)
            throw UserError("invalid_price", "سعر الصنف غير صالح", "A line has an invalid price");
        if (!connection.scalar("SELECT 1 FROM products WHERE id = ?", Json::array({line.product_id})))
            throw UserError("product_not_found", "المنتج غير موجود", "Product not found");
    }
    if (!std::isfinite(request.deposit_amount) || request.deposit_amount < 0)
        throw UserError("negative_amount", "العربون لا يمكن أن يكون سالباً", "The deposit cannot be negative");
}

}  // namespace

// The order header and its lines are committed together, so an order can never be stored with only
// part of its lines.
int64_t create_special_order(Database& db, const SpecialOrderRequest& r) {
    Connection& connection = db.get_connection();
    check_order(connection, r);
    WriteTransaction transaction(connection);
    // Taken inside the write transaction, so no other till can write an order between choosing the
    // number and inserting it.
    std::string number = next_day_number(connection, "SO-", "special_orders", "order_no");
    // A request without a branch is stored under branch 1, the same fallback that allocation uses
    // when it reads a null branch.
    connection.execute(
        "INSERT INTO special_orders (order_no, branch_id, customer_id, supplier_id, status, notes, expected_date, "
        "deposit_amount, created_by, updated_at) VALUES (?, ?, ?, ?, 'confirmed', ?, ?, ?, ?, ?)",
        Json::array({number, r.branch_id.value_or(1), opt(r.customer_id), opt(r.supplier_id), opt(r.notes),
                     opt(r.expected_date), r.deposit_amount, opt(r.created_by), local_timestamp()}));
    // Must be read before the line inserts, since each of them changes the connection's last row
    // id.
    int64_t id = connection.last_insert_rowid();
    Statement line_insert = connection.prepare(
        "INSERT INTO special_order_items (special_order_id, product_id, quantity, reserved_quantity, "
        "fulfilled_quantity, unit_price, notes) VALUES (?, ?, ?, 0, 0, ?, ?)");
    for (const SpecialOrderLine& line : r.items) {
        line_insert.bind_int(1, id).bind_int(2, line.product_id).bind_double(3, line.quantity);
        // Notes are bound on each pass even when absent, so a line without notes gets null and not
        // the text of the line before it.
        line_insert.bind_double(4, line.unit_price).bind(5, opt(line.notes));
        line_insert.run();
    }
    transaction.commit();
    return id;
}

// Can be called again as stock arrives, because each run looks only at what is still unreserved.
// True means the order was found and processed, even if nothing could be reserved; the order's
// status tells the outcome.
bool allocate_special_order_stock(Database& db, int64_t special_order_id, std::optional<int64_t> created_by) {
    Connection& connection = db.get_connection();
    // One lock for the whole order: what is available is read and taken without another till in between.
    WriteTransaction transaction(connection);
    Json order = connection.query("SELECT id, order_no, branch_id FROM special_orders WHERE id = ?",
                                  Json::array({special_order_id}));
    if (order.empty()) throw UserError("special_order_not_found", "Special order not found");
    const int64_t branch = order[0]["branch_id"].is_number() ? order[0]["branch_id"].get<int64_t>() : 1;
    const std::string order_no = order[0]["order_no"].is_string() ? order[0]["order_no"].get<std::string>() : "";
    Json items = connection.query(
        "SELECT id, product_id, quantity, COALESCE(reserved_quantity, 0) AS reserved_quantity "
        "FROM special_order_items WHERE special_order_id = ? ORDER BY id",
        Json::array({special_order_id}));
    bool reserved_any = false;
    for (const Json& item : items) {
        const int64_t product = item["product_id"].get<int64_t>();
        // With 10 ordered and 4 already reserved, 6 are still needed. A fully reserved line gives
        // 0 and is skipped, so repeated calls do not reserve it twice.
        const double needed = item["quantity"].get<double>() - item["reserved_quantity"].get<double>();
        if (needed <= 0) continue;
        // Read inside the loop, after the earlier lines have reserved, so a second line for the
        // same product does not work from an outdated figure.
        const double available = commerce::inventory_state(connection, product, branch).available;
        // Takes the smaller of need and stock, and never less than zero: a need of 6 with 2.5
        // available reserves 2.5, while an availability of -3 gives 0 and the line is skipped.
        const double reserve = round_cost(std::max(0.0, std::min(available, needed)));
        if (reserve <= 0) continue;
        commerce::reserve_inventory(db, {product, branch, reserve, "special_order", special_order_id,
                                         "SO reserve: " + order_no, opt(created_by)});
        // The item's own count moves in the same transaction as the stock reservation, so the two
        // agree. Rounding to four decimals keeps repeated additions from building up
        // floating-point residue.
        connection.execute(
            "UPDATE special_order_items SET reserved_quantity = ROUND(COALESCE(reserved_quantity, 0) + ?, 4) "
            "WHERE id = ?",
            Json::array({reserve, item["id"]}));
        reserved_any = true;
    }
    // When nothing was reserved the order keeps its present status and updated_at.
    if (reserved_any) {
        // Runs after the line updates, so it sees the new counts. The 0.0001 margin absorbs
        // rounding: 9.99995 of 10 counts as complete, 9.9 does not.
        const bool short_of_any = connection
                                      .scalar("SELECT 1 FROM special_order_items WHERE special_order_id = ? "
                                              "AND COALESCE(reserved_quantity, 0) + 0.0001 < quantity LIMIT 1",
                                              Json::array({special_order_id}))
                                      .has_value();
        // The status reflects reserved quantities; fulfilled_quantity is not changed here.
        connection.execute("UPDATE special_orders SET status = ?, updated_at = ? WHERE id = ?",
                           Json::array({short_of_any ? "partially_fulfilled" : "fulfilled", local_timestamp(),
                                        special_order_id}));
    }
    transaction.commit();
    return true;
}

}  // namespace orvessa::orders
