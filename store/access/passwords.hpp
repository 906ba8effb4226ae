// Password storage: salted Argon2id strings, with the old unsalted SHA-256 digests still accepted once.
#pragma once
#include <string>

namespace orvessa {

// A self-describing Argon2id string ("$argon2id$...") for the password's UTF-8 bytes.
std::string hash_password(const std::string& password);

// A stored value that no password matches, for accounts nobody may open with a password yet.
std::string unusable_password_hash();
// The hash of an internal code user: unusable for a password login, and the mark that a code login made the row.
std::string code_user_password_hash();
bool is_code_user_password_hash(const std::string& stored);

enum class PasswordMatch {
    No,
    Yes,
    YesButRehash,  // right password, stored in an old or weaker form: write hash_password() now
};

// Compares in constant time; a 64-hex SHA-256 digest from an older file is accepted and flagged.
PasswordMatch verify_password(const std::string& stored, const std::string& password);

// The old stored form: SHA-256 of the UTF-8 bytes as 64 lower-case hex characters.
std::string legacy_password_digest(const std::string& password);

}  // namespace orvessa
