// Registration of the operations the till's checkout adds: quotations and the till's sale.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_checkout_operations(OperationRegistry& registry);

}  // namespace orvessa
