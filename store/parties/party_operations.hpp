// Registration of the customer, supplier, ledger, report, gift-card and loyalty operations.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_party_operations(OperationRegistry& registry);

}  // namespace orvessa
