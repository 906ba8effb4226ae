// Registration of the store core's own operations, and which settings only user managers may read or write.
#pragma once
#include <string_view>

namespace orvessa {
class OperationRegistry;
void register_settings_operations(OperationRegistry& registry);

// Settings that grant access, move data or hold an outside account's credentials: reading or writing them
// through an operation needs `users_manage`.
bool is_guarded_setting(std::string_view key);

// A printer target that writes to this machine's files or devices ("file:PATH", "/dev/usb/lp0"). The store-wide
// `printer_name` never holds one: every workstation would append receipts there. A workstation names such a
// target in its own local_config.json.
bool is_local_printer_target(std::string_view target);
}  // namespace orvessa
