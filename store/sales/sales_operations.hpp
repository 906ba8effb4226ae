// Registration of the sales invoice operations.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_sales_operations(OperationRegistry& registry);

}  // namespace orvessa
