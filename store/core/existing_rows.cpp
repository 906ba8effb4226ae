// The one check behind every "no such row" refusal.
#include "store/core/existing_rows.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

// The key is bound as the single query parameter and never becomes part of the SQL text, while
// table and column are joined in as they stand. LIMIT 1 ends the search at the first match.
void require_existing_row(Database& db, std::string_view table, const Json& key, std::string_view column) {
    const std::string sql = "SELECT 1 FROM " + std::string(table) + " WHERE " + std::string(column) + " = ? LIMIT 1";
    if (!db.get_connection().query_one(sql, Json::array({key})))
        throw UserError("not_found", "السجل المطلوب غير موجود", "No such record in " + std::string(table));
}

}  // namespace orvessa
