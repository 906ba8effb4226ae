// Slowing down password guessing: after a few wrong tries for one user name, or from one workstation, the next
// try must wait, longer each time; a right password then still waits its turn.
#pragma once
#include <functional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Runs `attempt` (a login returning the user row or null) unless the user name or the workstation (either may be
// empty: not counted) must still wait, which is refused as UserError "login_throttled". A null answer counts as
// a failure for both, a row clears both.
Json throttled_login(Database& db, const std::string& username, const std::string& workstation,
                     const std::function<Json()>& attempt);

}  // namespace orvessa
