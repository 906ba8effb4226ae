// Refusing an id that names no row: an update or delete of nothing must not answer as if it were done.
#pragma once
#include <string_view>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Throws UserError "not_found" unless `table` has a row whose `column` equals `key`. Table and column are the
// caller's constants, never input.
void require_existing_row(Database& db, std::string_view table, const Json& key, std::string_view column = "id");

}  // namespace orvessa
