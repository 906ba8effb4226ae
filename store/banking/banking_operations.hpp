// Bank accounts, movements and reconciliation as the store exposes them.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_banking_operations(OperationRegistry& registry);

}  // namespace orvessa
