// The list of modules whose operations make up the store. A new module adds one line here.
#include "store/access/access_operations.hpp"
#include "store/accounting/accounting_operations.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/settings_operations.hpp"

namespace orvessa {

void register_all_operations(OperationRegistry& registry) {
    register_settings_operations(registry);
    register_access_operations(registry);
    register_accounting_operations(registry);
}

}  // namespace orvessa
