// Delivery orders and order statuses: shipping progress and the money received at the door.
#pragma once
#include <cstdint>
#include <string>

namespace orvessa {

class Database;

// True, or false after rolling everything back (the error is logged).
bool update_invoice_shipping(Database& db, int64_t invoice_id, const std::string& status, bool payment_received);
bool update_invoice_status(Database& db, int64_t invoice_id, const std::string& status);

}  // namespace orvessa
