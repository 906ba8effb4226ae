// Allow-list of settable columns, taken from the table definitions of the schema.
#include "store/schema/named_fields.hpp"

#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/schema/table_groups.hpp"

namespace orvessa::commerce {
namespace {

const schema::TableDef& table_def(const std::string& table) {
    const schema::TableDef* def = schema::find_table(table);
    if (!def) throw std::logic_error("no table named " + table);
    return *def;
}

// A value no JSON text can produce: marks a column argument that was not given.
Json not_given() { return Json(Json::value_t::discarded); }

}  // namespace

void require_table_columns(const std::string& table, const Json& fields, const std::set<std::string>& excluded) {
    if (!fields.is_object()) throw ArgumentError("fields for " + table + " must be a JSON object");
    const schema::TableDef& def = table_def(table);
    for (const auto& [name, value] : fields.items()) {
        if (excluded.count(name) || !def.column(name))
            throw ArgumentError("'" + name + "' is not a field of " + table + " that can be set");
    }
}

int64_t update_named_columns(Connection& connection, const std::string& table, int64_t id, const Json& fields,
                             const std::set<std::string>& excluded) {
    require_table_columns(table, fields, excluded);
    if (fields.empty()) return 0;
    // Every name below has just been matched against the declared columns.
    std::string sql = "UPDATE " + table + " SET ";
    bool first = true;
    for (const auto& [name, value] : fields.items()) {
        sql += (first ? "\"" : ", \"") + name + "\" = ?";
        first = false;
    }
    sql += " WHERE id = ?";
    Statement statement = connection.prepare(sql);
    int index = 1;
    for (const auto& [name, value] : fields.items()) statement.bind(index++, value);
    statement.bind_int(index, id);
    statement.run();
    return connection.changes();
}

std::vector<Param> column_params(const std::string& table, const std::set<std::string>& excluded) {
    std::vector<Param> params;
    for (const auto& column : table_def(table).columns)
        if (!excluded.count(column.name)) params.emplace_back(column.name, not_given());
    return params;
}

Json given_columns(const Args& args, const std::string& table, const std::set<std::string>& excluded) {
    Json fields = Json::object();
    for (const auto& column : table_def(table).columns) {
        if (excluded.count(column.name)) continue;
        const Json& value = args[column.name];
        if (!value.is_discarded()) fields[column.name] = value;
    }
    return fields;
}

}  // namespace orvessa::commerce
