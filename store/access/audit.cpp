// Audit records: written inside or after the caller's transaction, never failing the caller.
#include "store/access/audit.hpp"

#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

std::optional<std::string> audit_values_text(const Json& values) {
    bool empty = values.is_null() || (values.is_structured() && values.empty()) ||
                 (values.is_string() && values.get_ref<const std::string&>().empty());
    if (empty) return std::nullopt;
    // ensure_ascii gives the \uXXXX escapes; broken UTF-8 is replaced rather than losing the record.
    return values.dump(-1, ' ', true, Json::error_handler_t::replace);
}

namespace {

void insert_audit(Connection& connection, std::optional<int64_t> user_id, const std::string& action,
                  const std::string& table_name, std::optional<int64_t> record_id, const std::optional<std::string>& old_text,
                  const std::optional<std::string>& new_text, const std::optional<std::string>& description) {
    Statement insert = connection.cached(
        "INSERT INTO audit_logs (user_id, action, table_name, record_id, old_values, new_values, description, "
        "timestamp) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    user_id ? insert.bind_int(1, *user_id) : insert.bind_null(1);
    insert.bind_text(2, action).bind_text(3, table_name);
    record_id ? insert.bind_int(4, *record_id) : insert.bind_null(4);
    old_text ? insert.bind_text(5, *old_text) : insert.bind_null(5);
    new_text ? insert.bind_text(6, *new_text) : insert.bind_null(6);
    description ? insert.bind_text(7, *description) : insert.bind_null(7);
    insert.bind_text(8, utc_timestamp());
    insert.run();
}

constexpr int kForeignKeyFailure = 787;  // SQLITE_CONSTRAINT_FOREIGNKEY

}  // namespace

void log_audit(Database& db, std::optional<int64_t> user_id, const std::string& action, const std::string& table_name,
               std::optional<int64_t> record_id, const Json& old_values, const Json& new_values,
               const std::optional<std::string>& description) {
    try {
        Connection& connection = db.get_connection();
        WriteTransaction transaction(connection);
        auto old_text = audit_values_text(old_values);
        auto new_text = audit_values_text(new_values);
        try {
            insert_audit(connection, user_id, action, table_name, record_id, old_text, new_text, description);
        } catch (const DatabaseError& error) {
            // user_id references users, so the system's id 0 (or a deleted user) would lose the record;
            // it is kept without a user instead.
            if (error.code() != kForeignKeyFailure || !user_id) throw;
            insert_audit(connection, std::nullopt, action, table_name, record_id, old_text, new_text, description);
        }
        transaction.commit();
    } catch (const DatabaseError&) {
        // A failed insert inside the caller's transaction only undoes this statement (SQLite aborts
        // the statement, not the transaction), so the caller carries on as if nothing was audited.
    }
}

Json get_audit_logs(Database& db, int64_t limit) {
    try {
        return db.get_connection().query(
            "SELECT a.*, u.full_name AS user_name FROM audit_logs a LEFT JOIN users u ON u.id = a.user_id "
            "ORDER BY a.timestamp DESC, a.id DESC LIMIT ?",
            Json::array({limit}));
    } catch (const DatabaseError&) {
        return Json::array();
    }
}

Json search_audit_logs(Database& db, const AuditFilter& filter) {
    std::string sql = "SELECT a.*, u.full_name AS user_name FROM audit_logs a LEFT JOIN users u ON u.id = a.user_id WHERE 1 = 1";
    Json params = Json::array();
    if (filter.user_id) {
        sql += " AND a.user_id = ?";
        params.push_back(*filter.user_id);
    }
    if (!filter.table_name.empty()) {
        sql += " AND a.table_name = ?";
        params.push_back(filter.table_name);
    }
    if (!filter.action.empty()) {
        sql += " AND a.action = ?";
        params.push_back(filter.action);
    }
    if (!filter.date_from.empty()) {
        sql += " AND date(a.timestamp, 'localtime') >= ?";
        params.push_back(filter.date_from);
    }
    if (!filter.date_to.empty()) {
        sql += " AND date(a.timestamp, 'localtime') <= ?";
        params.push_back(filter.date_to);
    }
    sql += " ORDER BY a.timestamp DESC, a.id DESC LIMIT ? OFFSET ?";
    params.push_back(filter.limit);
    params.push_back(filter.offset);
    return db.get_connection().query(sql, params);
}

Json get_audit_log_facets(Database& db) {
    Connection& connection = db.get_connection();
    Json tables = Json::array(), actions = Json::array();
    for (const Json& row : connection.query(
             "SELECT DISTINCT table_name FROM audit_logs WHERE table_name IS NOT NULL ORDER BY table_name", Json::array()))
        tables.push_back(row["table_name"]);
    for (const Json& row : connection.query(
             "SELECT DISTINCT action FROM audit_logs WHERE action IS NOT NULL ORDER BY action", Json::array()))
        actions.push_back(row["action"]);
    return Json{{"tables", tables}, {"actions", actions}};
}

}  // namespace orvessa
