// Registration of the currency, price and promotion operations.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_pricing_operations(OperationRegistry& registry);

}  // namespace orvessa
