// Table creation, column upgrades, index batches, triggers and backfills.
#include "store/schema/upgrade.hpp"

#include <nlohmann/json.hpp>

#include "store/core/sqlite.hpp"

namespace orvessa::schema {

std::set<std::string> existing_columns(Connection& connection, const std::string& table) {
    std::set<std::string> columns;
    Statement statement = connection.prepare("SELECT name FROM pragma_table_info(?)");
    statement.bind_text(1, table);
    while (statement.step()) columns.insert(statement.get_text(0));
    return columns;
}

void create_or_upgrade(Connection& connection, const TableDef& table, UpgradeReport& report) {
    connection.exec(create_table_sql(table));
    std::set<std::string> present = existing_columns(connection, table.name);
    for (const ColumnDef& column : table.columns) {
        if (present.count(column.name)) continue;
        // Keys and unique columns cannot be added to a table that exists; such a file is left as it is.
        if (column.flags & (kPrimaryKey | kUnique)) continue;
        try {
            connection.exec(std::string("ALTER TABLE ") + table.name + " ADD COLUMN " + addable_declaration(column));
            report.added_columns.insert(std::string(table.name) + "." + column.name);
        } catch (const std::exception&) {
            // "duplicate column" from a concurrent start, or a column SQLite refuses: the next start tries again.
        }
    }
}

void create_or_upgrade(Connection& connection, const std::vector<TableDef>& tables, UpgradeReport& report) {
    for (const TableDef& table : tables) create_or_upgrade(connection, table, report);
}

void create_indexes(Connection& connection, const std::vector<TableDef>& tables) {
    for (const TableDef& table : tables) {
        for (const IndexDef& index : table.indexes) {
            try {
                connection.exec(create_index_sql(table, index));
            } catch (const std::exception&) {
            }
        }
    }
}

void drop_superseded_indexes(Connection& connection) {
    // Superseded by idx_journal_lines_entry_amounts, which also covers the amounts.
    static const char* const kSuperseded[] = {"idx_journal_entry_lines_entry_account"};
    for (const char* name : kSuperseded) connection.exec(std::string("DROP INDEX IF EXISTS ") + name);
}

void create_component_triggers(Connection& connection) {
    static const char* const kTables[] = {"product_components", "product_size_components"};
    for (const char* table : kTables) {
        for (const char* event : {"insert", "update"}) {
            std::string name = std::string("trg_") + table + "_raw_" + event;
            std::string when = std::string(event) == "insert" ? "INSERT" : "UPDATE";
            connection.exec("CREATE TRIGGER IF NOT EXISTS " + name + " BEFORE " + when + " ON " + table +
                            " FOR EACH ROW WHEN NOT EXISTS (SELECT 1 FROM products WHERE id = "
                            "NEW.component_product_id AND is_raw_material = 1) BEGIN SELECT RAISE(ABORT, "
                            "'يجب أن يكون المكون مادة خام'); END");
        }
    }
}

void backfill_invoices(Connection& connection, const UpgradeReport& report) {
    try {
        // Uses idx_invoices_barcode, so an up-to-date file pays two index probes, not a scan.
        connection.exec(
            "UPDATE invoices SET invoice_barcode = 'RET-' || invoice_number "
            "WHERE invoice_barcode IS NULL OR invoice_barcode = ''");
    } catch (const std::exception&) {
    }
    // Rows of a file that has just gained the currency columns; current files are not rescanned.
    if (report.added("invoices", "currency_code") || report.added("invoices", "exchange_rate")) {
        try {
            connection.exec(
                "UPDATE invoices SET currency_code = 'ILS', exchange_rate = 1.0 WHERE currency_code IS NULL");
        } catch (const std::exception&) {
        }
    }
}

}  // namespace orvessa::schema
