// Registration of the store core's own operations, and which settings only user managers may read or write.
#pragma once
#include <string_view>

namespace orvessa {
class OperationRegistry;
void register_settings_operations(OperationRegistry& registry);

// Settings that grant access, move data or hold an outside account's credentials: reading or writing them
// through an operation needs `users_manage`.
bool is_guarded_setting(std::string_view key);
}  // namespace orvessa
