// Registration of the access model's operations: logins, users, codes, permissions, branches, devices, audit.
#pragma once

namespace orvessa {
class OperationRegistry;
void register_access_operations(OperationRegistry& registry);
}  // namespace orvessa
