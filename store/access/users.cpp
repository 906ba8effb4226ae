// User accounts. Stored passwords never leave this file: every row handed out drops `password_hash`.
#include "store/access/users.hpp"

#include <nlohmann/json.hpp>

#include "store/access/passwords.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

// Looks users up, checks and changes their passwords, adds accounts and seeds the first one. The
// rows that find_user, verify_login and get_all_users return all pass through public_user_row
// first. Reads go straight to the connection, while changes run in a WriteTransaction that counts
// only once commit is reached. A password given by a caller is hashed before that transaction
// opens.
Json public_user_row(Json row) {
    // Erasing by key throws on JSON that is not an object, so a null passes through untouched; an
    // object without the key stays as it is.
    if (row.is_object()) row.erase("password_hash");
    return row;
}

Json find_user(Database& db, int64_t user_id) {
    auto row = db.get_connection().query_one("SELECT * FROM users WHERE id = ?", Json::array({user_id}));
    return row ? public_user_row(std::move(*row)) : Json(nullptr);
}

Json verify_login(Database& db, const std::string& username, const std::string& password) {
    Connection& connection = db.get_connection();
    auto row = connection.query_one("SELECT * FROM users WHERE username = ? AND is_active = 1", Json::array({username}));
    if (!row) return nullptr;
    // A reference into the row, not a copy, so the row must stay in place until the UPDATE below
    // has used the old hash.
    const Json& stored = (*row)["password_hash"];
    // A stored value that is not text, such as null, goes in as an empty string, because reading
    // it as a string would throw.
    PasswordMatch match = verify_password(stored.is_string() ? stored.get<std::string>() : std::string(), password);
    if (match == PasswordMatch::No) return nullptr;
    if (match == PasswordMatch::YesButRehash) {
        // Upgrade only the value that was checked, so a password changed meanwhile is not overwritten.
        std::string upgraded = hash_password(password);  // before the write lock: hashing is slow on purpose
        WriteTransaction transaction(connection);
        connection.execute("UPDATE users SET password_hash = ? WHERE id = ? AND password_hash = ?",
                           Json::array({upgraded, (*row)["id"], stored}));
        transaction.commit();
    }
    return public_user_row(std::move(*row));
}

bool is_reserved_username(std::string_view username) {
    // substr stops at the end of a shorter name, so "abc" is compared whole. "Code_7" is cut to
    // "Code_", lowered to "code_" and counts as reserved, while "code7" does not.
    return ascii_lower(username.substr(0, 5)) == "code_";
}

int64_t add_user(Database& db, const std::string& username, const std::string& password, const std::string& full_name,
                 const std::string& role, const Json& branch_id) {
    if (is_reserved_username(username))
        throw UserError("reserved_username", "أسماء المستخدمين التي تبدأ بـ code_ محجوزة لدخول الأكواد",
                        "User names starting with code_ are reserved for code logins");
    std::string hash = hash_password(password);  // slow on purpose: done before taking the write lock
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    connection.execute(
        "INSERT INTO users (username, password_hash, full_name, role, branch_id) VALUES (?, ?, ?, ?, ?)",
        Json::array({username, hash, full_name, role, branch_id}));
    // Read before anything else inserts on this connection, since SQLite keeps only the latest
    // rowid.
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

void change_password(Database& db, int64_t user_id, const std::string& new_password) {
    std::string hash = hash_password(new_password);
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    // Zero changed rows means the id is unknown, and the throw leaves before the commit.
    if (connection.execute("UPDATE users SET password_hash = ? WHERE id = ?", Json::array({hash, user_id})) == 0)
        throw UserError("not_found", "المستخدم غير موجود", "No such user");
    transaction.commit();
}

Json get_all_users(Database& db) {
    Json rows = db.get_connection().query("SELECT * FROM users WHERE is_active = 1 ORDER BY id", Json::array());
    for (Json& row : rows) row = public_user_row(std::move(row));
    return rows;
}

void seed_administrator_account(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    // Inactive users count too, so a table holding only those is not seeded. Counting inside the
    // write transaction keeps the check and the insert together. The branch subquery yields null
    // when branch 1 does not exist.
    auto count = connection.scalar("SELECT COUNT(*) FROM users", Json::array());
    if (count && count->get<int64_t>() == 0)
        connection.execute(
            "INSERT INTO users (username, password_hash, full_name, role, branch_id, is_active) "
            "VALUES ('admin', ?, 'مدير النظام', 'admin', (SELECT id FROM branches WHERE id = 1), 1)",
            Json::array({unusable_password_hash()}));
    transaction.commit();
}

}  // namespace orvessa
