// Chart of accounts: the account rows, their lookups and the account branches.
#include "store/accounting/accounts.hpp"

#include <cstdio>

#include "store/core/row_values.hpp"
#include "store/core/text.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


Json get_all_accounts(Database& db) {
    return db.get_connection().query("SELECT * FROM accounts WHERE is_active = 1 ORDER BY code", nullptr);
}

std::optional<Json> get_account_by_id(Database& db, int64_t account_id) {
    return db.get_connection().query_one("SELECT * FROM accounts WHERE id = ?", Json::array({account_id}));
}

std::optional<Json> get_account_by_code(Database& db, const std::string& code) {
    std::string trimmed = trim_text(code);
    if (trimmed.empty()) return std::nullopt;
    return db.get_connection().query_one("SELECT * FROM accounts WHERE code = ?", Json::array({trimmed}));
}

std::optional<int64_t> get_account_id_by_code(Database& db, const std::string& code) {
    Statement statement = db.get_connection().cached("SELECT id FROM accounts WHERE code = ?");
    statement.bind_text(1, code);
    if (!statement.step()) return std::nullopt;
    return statement.get_int(0);
}

int64_t add_account(Database& db, const AccountFields& fields) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    int64_t level = 1;
    if (fields.parent_id) {
        auto parent_level = connection.scalar("SELECT level FROM accounts WHERE id = ?", Json::array({*fields.parent_id}));
        if (parent_level) level = json_id(*parent_level).value_or(0) + 1;
    }
    connection.execute(
        "INSERT INTO accounts (code, name, account_type, parent_id, level, opening_balance, current_balance, notes) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        Json::array({fields.code, fields.name, fields.account_type, opt_json(fields.parent_id), level,
                     fields.opening_balance, fields.opening_balance, opt_json(fields.notes)}));
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

void update_account(Database& db, int64_t account_id, const AccountFields& fields) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    connection.execute("UPDATE accounts SET code = ?, name = ?, account_type = ?, parent_id = ?, notes = ? WHERE id = ?",
                       Json::array({fields.code, fields.name, fields.account_type, opt_json(fields.parent_id),
                                    opt_json(fields.notes), account_id}));
    transaction.commit();
}

Json add_or_update_account_by_code(Database& db, AccountFields fields) {
    fields.code = trim_text(fields.code);
    fields.name = trim_text(fields.name);
    fields.account_type = ascii_lower(trim_text(fields.account_type));
    if (fields.notes && trim_text(*fields.notes).empty()) fields.notes.reset();
    if (fields.code.empty() || fields.name.empty()) throw UserError("required_field", "Account code and name are required");
    static const char* const kTypes[] = {"asset", "liability", "equity", "revenue", "expense"};
    bool known = false;
    for (const char* type : kTypes) known = known || fields.account_type == type;
    if (!known) throw UserError("invalid_account_type", "Invalid account type");

    Json result = Json::object();
    if (auto existing = get_account_id_by_code(db, fields.code)) {
        update_account(db, *existing, fields);
        result["id"] = *existing;
        result["action"] = "updated";
    } else {
        result["id"] = add_account(db, fields);
        result["action"] = "created";
    }
    return result;
}

int64_t add_account_branch(Database& db, int64_t account_id, const std::string& branch_name,
                           const std::optional<std::string>& branch_code, double opening_balance,
                           const std::optional<std::string>& notes, bool is_active) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    std::string code = branch_code ? *branch_code : std::string();
    if (trim_text(code).empty()) {
        // Counted inside the write lock, so two workstations cannot draw the same generated code.
        int64_t existing = connection.scalar("SELECT COUNT(*) FROM account_branches WHERE account_id = ?",
                                             Json::array({account_id}))
                               ->get<int64_t>();
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "B%02lld", static_cast<long long>(existing + 1));
        code = buffer;
    }
    connection.execute(
        "INSERT INTO account_branches (account_id, branch_code, branch_name, opening_balance, current_balance, notes, "
        "is_active) VALUES (?, ?, ?, ?, ?, ?, ?)",
        Json::array({account_id, code, branch_name, opening_balance, opening_balance, opt_json(notes),
                     is_active ? 1 : 0}));
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

Json get_account_branches(Database& db, std::optional<int64_t> account_id, bool active_only) {
    std::string sql =
        "SELECT b.*, a.code AS account_code, a.name AS account_name FROM account_branches b "
        "JOIN accounts a ON a.id = b.account_id WHERE 1 = 1";
    Json params = Json::array();
    if (account_id) {
        sql += " AND b.account_id = ?";
        params.push_back(*account_id);
    }
    if (active_only) sql += " AND b.is_active = 1";
    sql += " ORDER BY a.code, b.branch_code";
    return db.get_connection().query(sql, params);
}

}  // namespace orvessa
