// Registration of the store core's own operations.
#pragma once

namespace orvessa {
class OperationRegistry;
void register_settings_operations(OperationRegistry& registry);
}  // namespace orvessa
