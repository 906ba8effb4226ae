// Registry of translation-pack releases and of the pack each workstation last applied.
#pragma once
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

// Records a release of a language's pack; returns its id.
int64_t register_language_pack_release(Database& db, const std::string& lang_code, const std::string& pack_version,
                                       const std::string& content_hash, const std::string& source = "local");

// The release with the highest id for the language, or nullopt.
std::optional<Json> get_latest_language_pack(Database& db, const std::string& lang_code);

// Compares the workstation's applied pack with the latest release and records the latest when they
// differ. Returns {needs_update, latest, client} where client is the state as it was before.
Json sync_client_language_pack(Database& db, const std::string& machine_id, const std::string& lang_code);

void register_language_pack_operations(OperationRegistry& registry);

}  // namespace orvessa
