// The human-resources operations as callers see them.
#pragma once

namespace orvessa {
class OperationRegistry;
void register_hr_operations(OperationRegistry& registry);
}  // namespace orvessa
