// Database::initialize delegates to the plan above the domains (store/initialize_plan.cpp), which owns the
// ordered list of start-up steps; core only declares it, so core includes nothing above itself.
#pragma once

namespace orvessa {

class Database;

void run_initialize(Database& db);

}  // namespace orvessa
