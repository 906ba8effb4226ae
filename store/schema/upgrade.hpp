// Creating and upgrading tables in place: no schema version is stored, the definitions are the truth.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "store/schema/table_def.hpp"

namespace orvessa {
class Connection;
}

namespace orvessa::schema {

struct UpgradeReport {
    std::set<std::string> added_columns;  // "table.column" added during this run
    bool added(const std::string& table, const std::string& column) const {
        return added_columns.count(table + "." + column) > 0;
    }
};

// CREATE TABLE IF NOT EXISTS in the full current form, then ADD COLUMN for every column the file lacks,
// each committed by itself. Creating a table fails loudly; a column that cannot be added is skipped.
void create_or_upgrade(Connection& connection, const TableDef& table, UpgradeReport& report);
void create_or_upgrade(Connection& connection, const std::vector<TableDef>& tables, UpgradeReport& report);

// Secondary indexes of the tables, each error ignored (an index that cannot be made yet is retried next start).
void create_indexes(Connection& connection, const std::vector<TableDef>& tables);
// Indexes an earlier version made that a wider one now serves; dropped so that writes stop paying for them.
void drop_superseded_indexes(Connection& connection);

// The raw-material rule on recipe components.
void create_component_triggers(Connection& connection);

// Invoices without a return barcode or currency get them; runs only when it can find something to do.
void backfill_invoices(Connection& connection, const UpgradeReport& report);

std::set<std::string> existing_columns(Connection& connection, const std::string& table);

}  // namespace orvessa::schema
