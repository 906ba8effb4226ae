// Web store orders made into local delivery orders: the customer found by phone or added, the lines matched
// by the store's product id or SKU, stock taken through the sale, and the store's order id kept on the invoice
// so that one web order never becomes two local orders.
#pragma once

namespace orvessa {
class OperationRegistry;

void register_web_order_operations(OperationRegistry& registry);

}  // namespace orvessa
