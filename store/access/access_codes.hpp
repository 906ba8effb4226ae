// Access codes ("RMT-" + 8 characters): made for a role, listed, switched on and off.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Throws UserError "Unsupported role for access code" or "Failed to generate unique access code".
std::string generate_access_code(Database& db, const std::string& role, const std::optional<std::string>& label);
Json get_access_codes(Database& db);  // highest id first
bool set_access_code_active(Database& db, int64_t code_id, bool active);

// The active code's role (lower-cased, "cashier" when empty) for an already normalised code.
std::optional<std::string> active_access_code_role(Database& db, const std::string& normalised_code);

}  // namespace orvessa
