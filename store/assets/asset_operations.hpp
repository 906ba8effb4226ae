// Registration of the fixed-asset operations.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_asset_operations(OperationRegistry& registry);

}  // namespace orvessa
