// User accounts: password logins, new users, password changes and the administrator's first account.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// The active user with exactly this (case-sensitive) name and password, or null. An old SHA-256
// digest that matches is replaced by the Argon2id form on the spot.
Json verify_login(Database& db, const std::string& username, const std::string& password);

// Refuses user names that start with "code_": those belong to the internal code users.
bool is_reserved_username(std::string_view username);
int64_t add_user(Database& db, const std::string& username, const std::string& password, const std::string& full_name,
                 const std::string& role, const Json& branch_id);
void change_password(Database& db, int64_t user_id, const std::string& new_password);
Json get_all_users(Database& db);  // active users by id

// A user row as screens and the LAN may see it: everything but `password_hash`.
Json public_user_row(Json row);
// One user's public row by id, or null.
Json find_user(Database& db, int64_t user_id);

// When users is empty: "admin" on branch 1 with a password nobody knows, set later by the first-run setup.
void seed_administrator_account(Database& db);

}  // namespace orvessa
