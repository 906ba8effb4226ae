// Racing store calls in separate processes, as two tills on one file: each child opens the file itself and
// all start together.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace orvessa {
class Database;
}

namespace orvessa::testing {

// Forks `count` children that each open `db_path`, wait for one common start and run `body`; returns each
// child's outcome: "ok", or "error:" followed by what it threw. The caller closes its own connection first,
// so that nothing of it crosses the fork.
std::vector<std::string> race_in_processes(const std::string& db_path, int count,
                                           const std::function<void(Database&)>& body);

}  // namespace orvessa::testing
