// SQL text generated from the table definitions.
#include "store/schema/table_def.hpp"

#include <cstring>

#include "store/schema/table_groups.hpp"

namespace orvessa::schema {

const ColumnDef* TableDef::column(const std::string& column_name) const {
    for (const ColumnDef& c : columns)
        if (column_name == c.name) return &c;
    return nullptr;
}

std::string column_declaration(const ColumnDef& column) {
    std::string sql = std::string(column.name) + " " + column.type;
    if (column.flags & kPrimaryKey) sql += " PRIMARY KEY";
    if (column.flags & kAutoIncrement) sql += " AUTOINCREMENT";
    if (column.flags & kUnique) sql += " UNIQUE";
    if (column.flags & kNotNull) sql += " NOT NULL";
    if (column.default_sql) sql += std::string(" DEFAULT ") + column.default_sql;
    if (column.references) sql += std::string(" REFERENCES ") + column.references + "(id)";
    return sql;
}

std::string addable_declaration(const ColumnDef& column) {
    std::string sql = std::string(column.name) + " " + column.type;
    bool constant_default = column.default_sql && std::strcmp(column.default_sql, "CURRENT_TIMESTAMP") != 0;
    // NOT NULL can only be added together with a default that fills the existing rows.
    if ((column.flags & kNotNull) && constant_default) sql += " NOT NULL";
    if (constant_default) sql += std::string(" DEFAULT ") + column.default_sql;
    if (column.references) sql += std::string(" REFERENCES ") + column.references + "(id)";
    return sql;
}

std::string create_table_sql(const TableDef& table) {
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + table.name + " (\n";
    bool first = true;
    for (const ColumnDef& column : table.columns) {
        sql += first ? "    " : ",\n    ";
        sql += column_declaration(column);
        first = false;
    }
    for (const char* constraint : table.constraints) sql += std::string(",\n    ") + constraint;
    sql += "\n)";
    if (table.without_rowid) sql += " WITHOUT ROWID";
    return sql;
}

std::string create_index_sql(const TableDef& table, const IndexDef& index) {
    return std::string(index.unique ? "CREATE UNIQUE INDEX IF NOT EXISTS " : "CREATE INDEX IF NOT EXISTS ") +
           index.name + " ON " + table.name + "(" + index.columns + ")" +
           (index.where ? std::string(" WHERE ") + index.where : std::string());
}

std::vector<const std::vector<TableDef>*> all_table_groups() {
    return {&system_tables(),     &catalog_tables(),    &parties_tables(),  &sales_tables(),
            &purchasing_tables(), &stock_tables(),      &pricing_tables(),  &orders_tables(),
            &accounting_tables(), &finance_tables(),    &workforce_tables(), &production_tables()};
}

const TableDef* find_table(const std::string& name) {
    for (const auto* group : all_table_groups())
        for (const TableDef& table : *group)
            if (name == table.name) return &table;
    return nullptr;
}

}  // namespace orvessa::schema
