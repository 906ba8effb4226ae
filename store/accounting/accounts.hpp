// Chart of accounts: lookups, creation and edits of accounts and of their branches (sub-divisions).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

struct AccountFields {
    std::string code;
    std::string name;
    std::string account_type;
    std::optional<int64_t> parent_id;
    double opening_balance = 0;
    std::optional<std::string> notes;
};

Json get_all_accounts(Database& db);                                // active accounts by code
std::optional<Json> get_account_by_id(Database& db, int64_t account_id);
std::optional<Json> get_account_by_code(Database& db, const std::string& code);  // trimmed; "" gives none
std::optional<int64_t> get_account_id_by_code(Database& db, const std::string& code);  // exact text

// Inserts without validation; a duplicate code fails on the unique constraint.
int64_t add_account(Database& db, const AccountFields& fields);
// Overwrites code, name, type, parent and notes; level, balances and is_active stay.
void update_account(Database& db, int64_t account_id, const AccountFields& fields);
// Returns {id, action: "created" | "updated"}.
Json add_or_update_account_by_code(Database& db, AccountFields fields);

int64_t add_account_branch(Database& db, int64_t account_id, const std::string& branch_name,
                           const std::optional<std::string>& branch_code, double opening_balance,
                           const std::optional<std::string>& notes, bool is_active);
Json get_account_branches(Database& db, std::optional<int64_t> account_id, bool active_only);

}  // namespace orvessa
