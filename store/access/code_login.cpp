// Code logins: the typed code picks a role, and the role's internal code user is the one logged in.
#include "store/access/code_login.hpp"

#include <nlohmann/json.hpp>

#include "store/access/access_codes.hpp"
#include "store/core/text.hpp"
#include "store/access/passwords.hpp"
#include "store/access/permissions.hpp"
#include "store/access/sodium_tools.hpp"
#include "store/access/users.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace {

constexpr const char* kClientCodeKey = "customer_id_persistent_code";
constexpr const char* kClientRoleKey = "customer_code_login_role";
constexpr const char* kClientCodePendingKey = "customer_code_restore_pending";

std::string code_user_full_name(const std::string& role) {
    if (role == "admin") return "دخول كود - مسؤول";
    if (role == "accountant") return "دخول كود - محاسب";
    if (role == "manager") return "دخول كود - مدير";
    if (role == "cashier") return "دخول كود - كاشير";
    return "دخول كود - " + role;
}

Json code_login_result(Database& db, const std::string& role) {
    Json user = ensure_code_user(db, role);
    user["auth_via_access_code"] = 1;
    user["access_code_role"] = role;
    return user;
}

}  // namespace

Json ensure_code_user(Database& db, const std::string& role) {
    std::string normalised = ascii_lower(trim_text(role));
    if (normalised.empty()) normalised = "cashier";
    const std::string username = "code_" + normalised;
    const std::string full_name = code_user_full_name(normalised);

    Connection& connection = db.get_connection();
    auto existing = connection.query_one("SELECT * FROM users WHERE username = ?", Json::array({username}));
    if (existing) {
        const Json& row = *existing;
        bool made_by_code = is_code_user_password_hash(row["password_hash"].is_string()
                                                            ? row["password_hash"].get<std::string>()
                                                            : std::string());
        bool in_shape = made_by_code && json_flag(row["is_active"]) && row["role"] == normalised &&
                        row["full_name"] == full_name;
        if (in_shape) return public_user_row(std::move(*existing));
        // A row of that name not made here (an older store's, or one added by hand) loses its password before
        // it acts for the code: nobody who knew that password may log in with the code's role.
        WriteTransaction transaction(connection);
        connection.execute("UPDATE users SET is_active = 1, role = ?, full_name = ?, password_hash = ? WHERE id = ?",
                           Json::array({normalised, full_name, code_user_password_hash(), row["id"]}));
        transaction.commit();
        return find_user(db, row["id"].get<int64_t>());
    }

    // A password hash no password matches: the account can only be reached through a code.
    std::string hash = code_user_password_hash();
    WriteTransaction transaction(connection);
    connection.execute(
        "INSERT OR IGNORE INTO users (username, password_hash, full_name, role, branch_id, is_active) "
        "VALUES (?, ?, ?, ?, (SELECT id FROM branches WHERE id = 1), 1)",
        Json::array({username, hash, full_name, normalised}));
    transaction.commit();
    // OR IGNORE: another workstation may have made the same user meanwhile; either way it exists now.
    auto created = connection.query_one("SELECT * FROM users WHERE username = ?", Json::array({username}));
    return created ? public_user_row(std::move(*created)) : Json(nullptr);
}

Json verify_login_with_access_code(Database& db, const std::string& code) {
    std::string typed = ascii_upper(trim_text(code));
    if (typed.empty()) return nullptr;

    if (auto role = active_access_code_role(db, typed)) return code_login_result(db, *role);

    std::string client_code = ascii_upper(trim_text(db.get_setting(kClientCodeKey).value_or("")));
    // A client code written by a setup link is the account's only once its restore has brought the data back.
    const bool verified = db.get_setting(kClientCodePendingKey).value_or("") != "1";
    if (!client_code.empty() && client_code == typed && verified)
        return code_login_result(db, client_code_login_role(db));
    return nullptr;
}

std::string client_code_login_role(Database& db) {
    std::string role = ascii_lower(trim_text(db.get_setting(kClientRoleKey).value_or("admin")));
    return is_known_role(role) ? role : "admin";
}

std::string get_or_create_client_code(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    std::string code = trim_text(db.get_setting(kClientCodeKey).value_or(""));
    if (code.empty()) {
        code = random_code("ORV-", 8);
        db.set_setting(kClientCodeKey, code);
    }
    transaction.commit();
    return code;
}

}  // namespace orvessa
