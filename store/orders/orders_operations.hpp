// Registration of the order operations: special orders, restaurant tables and kitchen tickets.
#pragma once

namespace orvessa {
class OperationRegistry;
}

namespace orvessa::orders {

void register_order_operations(OperationRegistry& registry);

}  // namespace orvessa::orders
