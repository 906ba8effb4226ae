// The ledger functions over either party kind, for the party files of this folder.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
struct PartyTransaction;
}  // namespace orvessa

namespace orvessa::commerce {

struct PartyKind;

int64_t add_party_transaction(Database& db, const PartyKind& kind, const PartyTransaction& transaction);
Json party_activity(Database& db, const PartyKind& kind, int64_t party_id, const std::optional<std::string>& start_date,
                    const std::optional<std::string>& end_date);

}  // namespace orvessa::commerce
