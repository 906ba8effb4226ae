// Registration of the manufacturing operations.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_production_operations(OperationRegistry& registry);

}  // namespace orvessa
