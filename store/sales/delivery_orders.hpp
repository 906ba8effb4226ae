// Delivery orders: shipping progress and the money received at the door.
#pragma once
#include <cstdint>
#include <string>

namespace orvessa {

class Database;

// True, or false after rolling everything back (the error is logged). A state outside the delivery states
// (invoice_status.hpp) is refused with a UserError.
bool update_invoice_shipping(Database& db, int64_t invoice_id, const std::string& status, bool payment_received);

}  // namespace orvessa
