// Database::initialize delegates to the schema module, which owns the ordered list of start-up steps.
#pragma once

namespace orvessa {

class Database;

void run_initialize(Database& db);

}  // namespace orvessa
