// Logins by access code or by the installation's client code, acting as one internal user per role.
#pragma once
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// The code user row ("code_" + role) for a role, made active with the right name when it drifted
// and created on first use. The row never carries `password_hash`.
Json ensure_code_user(Database& db, const std::string& role);

// The code user of the code's role, with `auth_via_access_code` = 1 and `access_code_role`; null
// for an empty, unknown or disabled code. The code is trimmed and upper-cased first.
Json verify_login_with_access_code(Database& db, const std::string& code);

// The installation's client code ("ORV-" + 8 characters), created on first need.
std::string get_or_create_client_code(Database& db);
// The role a client-code login acts in: `customer_code_login_role`, anything unknown counting as "admin".
std::string client_code_login_role(Database& db);

}  // namespace orvessa
