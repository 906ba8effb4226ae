// Registration of the reads of an invoice's payment splits (receipts show one line per split).
#pragma once

namespace orvessa {

class OperationRegistry;

void register_payment_split_operations(OperationRegistry& registry);

}  // namespace orvessa
