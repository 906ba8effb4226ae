// "Named fields" writes: only declared columns of a table may be set, so a name from the network never shapes SQL.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {
class Args;
class Connection;
struct Param;
}  // namespace orvessa

namespace orvessa::commerce {

// Refuses (ArgumentError) any key of `fields` that is not a declared column of `table` or is listed in `excluded`.
void require_table_columns(const std::string& table, const Json& fields, const std::set<std::string>& excluded);

// UPDATE table SET <each field> = ? WHERE id = ?, after the check above; returns the rows changed.
int64_t update_named_columns(Connection& connection, const std::string& table, int64_t id, const Json& fields,
                             const std::set<std::string>& excluded);

// Registry parameters for every settable column of `table` (keyword arguments, "not given" by default).
std::vector<Param> column_params(const std::string& table, const std::set<std::string>& excluded);
// The column arguments actually given in a call bound with column_params.
Json given_columns(const Args& args, const std::string& table, const std::set<std::string>& excluded);

}  // namespace orvessa::commerce
