// Account mappings: each kind of automatic posting finds its ledger account through an operation key.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

std::optional<int64_t> get_mapping_account_id(Database& db, const std::string& operation_key);
// Rows of operation_key, account_id, account_code, account_name; all keys by key when none are given.
Json get_account_mappings(Database& db, const std::optional<std::vector<std::string>>& operation_keys);
// Trims the key; an empty account id stores null. Replaces any existing row.
bool set_mapping_account(Database& db, const std::string& operation_key, std::optional<int64_t> account_id);

// The default chart at the first start; the top-up at every later start.
void seed_default_accounts(Database& db);
// Adds the top-up accounts that are missing and writes the default mappings where they are missing or stale.
void ensure_default_account_mappings(Database& db);

}  // namespace orvessa
