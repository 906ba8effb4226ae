// What a printed receipt or A4 invoice reads: the invoice's payment splits, and everything the receipt needs in
// one answer, so that a LAN client prints with one round trip.
#pragma once
#include <cstdint>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

void register_receipt_read_operations(OperationRegistry& registry);

Json get_invoice_payment_splits(Database& db, int64_t invoice_id);

// {invoice, items, customer: {name, balance} or null, base_currency, branch_name or null, splits}; null when
// the invoice does not exist.
Json get_invoice_for_receipt(Database& db, int64_t invoice_id);

}  // namespace orvessa
