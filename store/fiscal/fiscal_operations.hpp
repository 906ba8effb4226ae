// Registration of the fiscal-year and period-close operations.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_fiscal_operations(OperationRegistry& registry);

}  // namespace orvessa
