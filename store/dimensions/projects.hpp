// Projects: a customer's job or site, tagged on documents, with its profitability.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// The accepted fields of a project (code and name required on add); other names are ignored.
int64_t add_project(Database& db, const Json& fields);
Json get_projects(Database& db, std::optional<int64_t> cost_center_id, const std::optional<std::string>& status);
// True when a row changed; false when no accepted field was given.
bool update_project(Database& db, int64_t project_id, const Json& fields);

Json get_project_profitability_report(Database& db, const std::optional<std::string>& start_date,
                                      const std::optional<std::string>& end_date,
                                      const std::optional<std::string>& status, std::optional<int64_t> customer_id);

}  // namespace orvessa
