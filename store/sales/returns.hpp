// Returns: goods taken back against one sales invoice, refunded in cash or on the customer's account.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// One returned line, its total before tax. With `invoice_item_id` it gives back that sold line and its
// quantity and price are in that line's unit (a carton); without, they are in base pieces, taken from the
// product's lines of the invoice in order.
struct ReturnLineInput {
    int64_t product_id = 0;
    double quantity = 0;
    double unit_price = 0;
    std::optional<double> total;  // quantity x price when absent
    std::optional<int64_t> invoice_item_id;
};

struct ReturnRequest {
    std::optional<int64_t> invoice_id;
    std::optional<int64_t> branch_id;
    std::optional<int64_t> user_id;
    std::optional<int64_t> customer_id;
    std::vector<ReturnLineInput> items;
    double total = 0;  // the refund, tax included, in the return currency
    std::string refund_method = "cash";  // "cash" or "credit"
    std::optional<std::string> reason;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
};

// "RET-YYYYMMDD-0001"; inside a return it is drawn under the write lock.
std::string generate_return_number(Database& db);

// Saves the return whole (lines, stock back, serials released, refund, both entries, audit) with a durable
// commit, or nothing; returns (id, number). Refusals are UserErrors: more than a line has left, a line refunded
// above what was paid for it ("refund_exceeds_paid"), a cash refund above the cash the invoice took when no
// customer account can take the rest ("cash_refund_exceeds_paid").
std::pair<int64_t, std::string> create_return(Database& db, const ReturnRequest& request);

// Filtered by the local calendar date of created_at (bounds included) and branch, newest first.
Json get_all_returns(Database& db, const std::optional<std::string>& start_date,
                     const std::optional<std::string>& end_date, std::optional<int64_t> branch_id);
Json get_return_items(Database& db, int64_t return_id);
// What the returns of one invoice took back so far, per product in base pieces: [{product_id, quantity}].
Json get_returned_quantities(Database& db, int64_t invoice_id);

}  // namespace orvessa
