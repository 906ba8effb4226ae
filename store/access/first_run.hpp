// The first-run setup's store side: the administrator's first password, and whether a store holds any data yet.
#pragma once
#include <string>

namespace orvessa {

class Database;
class OperationRegistry;

void register_first_run_operations(OperationRegistry& registry);

// Sets the seeded administrator's password and marks the setup done; refused once the setup is done.
void complete_first_run_setup(Database& db, const std::string& password);
// True while the store holds no products, customers, suppliers, invoices, purchases or journal entries.
bool is_store_empty(Database& db);

}  // namespace orvessa
