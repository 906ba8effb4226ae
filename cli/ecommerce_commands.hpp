// orvessa-cli ecommerce: the web store engine from a terminal, on the store's own settings.
#pragma once
#include <string>
#include <vector>

#include "store/core/actor.hpp"

namespace orvessa {

class Database;

// ecommerce test|import|export-stock|orders|products [--search TEXT] [--branch N]: prints the engine's answer
// as JSON. Returns the exit code (1 when the engine answers a failure).
int ecommerce_command(Database& db, const Actor& actor, const std::vector<std::string>& rest);

}  // namespace orvessa
