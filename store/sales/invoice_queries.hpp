// Reading invoices: lists, look-ups by id, number and return barcode, delivery orders.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Filtered by the local calendar date of `created_at` (both bounds included), newest first; memoised.
Json get_invoices(Database& db, const std::optional<std::string>& start_date, const std::optional<std::string>& end_date,
                  std::optional<int64_t> branch_id, std::optional<int64_t> user_id);
Json get_invoice_by_id(Database& db, int64_t invoice_id);  // null when absent
Json get_invoice_items(Database& db, int64_t invoice_id);
// Exact number, else the newest invoice whose number ends with the text; null when none.
Json get_invoice_by_number(Database& db, const std::string& invoice_number);
Json get_invoice_by_barcode(Database& db, const std::string& invoice_barcode);
Json get_delivery_orders(Database& db, const std::optional<std::string>& status);

}  // namespace orvessa
