// Branches: codes ("BR-" + 6 characters), languages ("ar" or "en") and the repair before listing.
#pragma once
#include <cstdint>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

int64_t add_branch(Database& db, const std::string& name, const Json& address, const Json& phone,
                   const std::string& language = "ar");
Json get_all_branches(Database& db);  // active branches by id, after repair_branches
Json get_branch_by_code(Database& db, const std::string& code);
std::string get_branch_language(Database& db, int64_t branch_id, const std::string& default_language = "ar");
bool set_branch_language(Database& db, int64_t branch_id, const std::string& language);

// A code not yet used by any branch.
std::string generate_branch_code(Database& db);
// Gives every branch without a code a new one and every branch without a language "ar"; never throws.
void repair_branches(Database& db);

}  // namespace orvessa
