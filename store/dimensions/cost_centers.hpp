// Cost centres: tags on journal lines, with their movement summary.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

int64_t add_cost_center(Database& db, const std::string& code, const std::string& name, std::optional<int64_t> parent_id,
                        const std::optional<std::string>& notes, bool is_active);
Json get_cost_centers(Database& db, bool include_inactive);  // by code
// Per cost centre: total_debit, total_credit, net_amount of its tagged lines within the entry dates.
Json get_cost_center_summary(Database& db, const std::optional<std::string>& start_date,
                             const std::optional<std::string>& end_date);

}  // namespace orvessa
