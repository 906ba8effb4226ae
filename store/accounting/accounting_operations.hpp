// Registration of the accounting module's public store operations.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_accounting_operations(OperationRegistry& registry);

}  // namespace orvessa
