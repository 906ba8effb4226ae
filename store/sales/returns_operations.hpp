// Registration of the return operations.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_return_operations(OperationRegistry& registry);

}  // namespace orvessa
