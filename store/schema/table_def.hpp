// Tables declared as data: the creation and the upgrade code walk these definitions.
#pragma once
#include <string>
#include <vector>

namespace orvessa::schema {

enum ColumnFlag : unsigned {
    kPrimaryKey = 1u << 0,
    kAutoIncrement = 1u << 1,
    kUnique = 1u << 2,
    kNotNull = 1u << 3,
    kAddedLater = 1u << 4,  // older files may lack it; documents the upgrade, every missing column is added anyway
};

struct ColumnDef {
    const char* name;
    const char* type;
    unsigned flags = 0;
    const char* default_sql = nullptr;  // SQL literal, or CURRENT_TIMESTAMP
    const char* references = nullptr;   // table whose id this column names
};

struct IndexDef {
    const char* name;
    const char* columns;  // SQL column list, e.g. "is_active, name COLLATE NOCASE"
    bool unique = false;
    const char* where = nullptr;  // a partial index holds only the rows this condition selects
};

struct TableDef {
    const char* name;
    std::vector<ColumnDef> columns;
    std::vector<const char*> constraints;  // table constraints: composite keys
    std::vector<IndexDef> indexes;
    bool without_rowid = false;  // for tables that are only their key

    const ColumnDef* column(const std::string& column_name) const;
};

// A trigger kept with the tables it watches: "CREATE TRIGGER <name> <body>".
struct TriggerDef {
    const char* name;
    const char* body;
};

// The full column declaration used by CREATE TABLE.
std::string column_declaration(const ColumnDef& column);
// The declaration ALTER TABLE ... ADD COLUMN can take (SQLite refuses keys, unique and non-constant defaults).
std::string addable_declaration(const ColumnDef& column);
std::string create_table_sql(const TableDef& table);
std::string create_index_sql(const TableDef& table, const IndexDef& index);

}  // namespace orvessa::schema
