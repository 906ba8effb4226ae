// Registration of the cost-centre and project operations.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_dimension_operations(OperationRegistry& registry);

}  // namespace orvessa
