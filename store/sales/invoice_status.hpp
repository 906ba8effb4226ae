// An invoice's status and shipping state: only the documented states, only the moves the screens make, and
// the void that takes a posted sale back whole.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// "draft", "pending" and "completed" follow posting and payment; "cancelled" or "returned" close an invoice
// whose goods all came back (or a draft, which never moved anything). Unknown states and other moves are
// refused (UserError); an unknown invoice answers false.
bool update_invoice_status(Database& db, int64_t invoice_id, const std::string& status,
                           std::optional<int64_t> user_id = std::nullopt);

// Delivery progress: "none", "pending", "preparing", "shipped", "delivered", "returned", "cancelled".
bool is_shipping_state(const std::string& state);

struct InvoiceVoid {
    int64_t invoice_id = 0;
    std::optional<int64_t> user_id;
    std::optional<std::string> approval_token;  // a manager's approval of "invoice_void"
    std::optional<std::string> reason;
};

// Cancels an invoice in one durable transaction with its approval and audit record: a draft just closes; a
// posted invoice first takes back everything not yet returned (stock, refund to the drawer or the customer's
// account, reversing entries) through a return. Returns {invoice_id, status, return_id, return_number}.
Json void_invoice(Database& db, const InvoiceVoid& request);

}  // namespace orvessa
