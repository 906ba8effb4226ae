// Manager approvals: random tokens, decisions by an authorised manager, single-use validation.
#include "store/approvals/manager_approvals.hpp"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>

#include "store/access/permissions.hpp"
#include "store/core/row_values.hpp"
#include "store/core/text.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

const char* const kBuiltInActions[] = {"production_cancel", "base_currency_change", "bank_reconciliation_post",
                                       "period_close", "inventory_control_adjustment", "invoice_reset",
                                       "invoice_void"};

std::string new_token() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    unsigned char bytes[24];
    randombytes_buf(bytes, sizeof bytes);
    char text[sodium_base64_ENCODED_LEN(24, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

std::string local_time_in(int minutes) {
    return format_local(clock().now() + std::chrono::minutes(minutes), "%Y-%m-%d %H:%M:%S");
}

bool expired(const Json& row) {
    std::string expires = json_text(column_value(row, "expires_at"));
    return !expires.empty() && expires < local_timestamp();
}

void set_status(Database& db, int64_t id, const char* status) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    connection.execute("UPDATE manager_approvals SET status = ? WHERE id = ?", Json::array({status, id}));
    transaction.commit();
}

}  // namespace

std::string request_manager_approval(Database& db, const std::string& action_code, const Json& payload,
                                     std::optional<int64_t> requested_by, int ttl_minutes) {
    std::string token = new_token();
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    connection.execute(
        "INSERT INTO manager_approvals (action_code, payload_json, requested_by, requested_at, status, approval_token, "
        "expires_at) VALUES (?, ?, ?, ?, 'pending', ?, ?)",
        Json::array({trim_text(action_code), payload.is_null() ? Json(nullptr) : Json(payload.dump()),
                     opt_json(requested_by), local_timestamp(), token, local_time_in(std::max(1, ttl_minutes))}));
    transaction.commit();
    return token;
}

Json get_manager_approvals(Database& db, const std::optional<std::string>& status,
                           const std::optional<std::string>& action_code, int64_t limit) {
    // The names let a manager on another workstation see who asked and who decided.
    std::string sql =
        "SELECT m.*, r.full_name AS requested_by_name, a.full_name AS approved_by_name FROM manager_approvals m "
        "LEFT JOIN users r ON r.id = m.requested_by LEFT JOIN users a ON a.id = m.approved_by WHERE 1 = 1";
    Json params = Json::array();
    if (status && !trim_text(*status).empty()) {
        sql += " AND m.status = ?";
        params.push_back(ascii_lower(trim_text(*status)));
    }
    if (action_code && !trim_text(*action_code).empty()) {
        sql += " AND m.action_code = ?";
        params.push_back(trim_text(*action_code));
    }
    sql += " ORDER BY m.requested_at DESC, m.id DESC LIMIT ?";
    params.push_back(limit);
    Json rows = db.get_connection().query(sql, params);
    for (Json& row : rows) {
        if (json_text(row["status"]) == "pending" && expired(row)) {
            set_status(db, row["id"].get<int64_t>(), "expired");
            row["status"] = "expired";
        }
    }
    return rows;
}

bool is_manager_approval_required(Database& db, const std::string& action_code) {
    std::string code = trim_text(action_code);
    for (const char* builtin : kBuiltInActions)
        if (code == builtin) return true;
    std::stringstream listed(db.get_setting("manager_approval_required_actions").value_or(""));
    std::string item;
    while (std::getline(listed, item, ','))
        if (!code.empty() && trim_text(item) == code) return true;
    return false;
}

bool approve_manager_request(Database& db, const std::string& approval_token, std::optional<int64_t> approved_by,
                             bool approve, const std::optional<std::string>& reason) {
    Connection& connection = db.get_connection();
    auto request = connection.query_one("SELECT * FROM manager_approvals WHERE approval_token = ? AND status = 'pending'",
                                        Json::array({trim_text(approval_token)}));
    if (!request) return false;
    // A consent is worth something only when given by someone else who may give it.
    auto approver = approved_by ? connection.query_one("SELECT role FROM users WHERE id = ? AND is_active = 1",
                                                       Json::array({*approved_by}))
                                : std::nullopt;
    std::string role = approver ? json_text((*approver)["role"]) : std::string();
    if (!approver || (role != "admin" && !check_permission(db, role, "manager_approve_risky_actions")))
        throw UserError("approver_not_allowed", "Approver is not allowed to decide manager approvals");
    if (json_id(column_value(*request, "requested_by")) == approved_by)
        throw UserError("own_request", "The requester cannot decide their own approval request");

    WriteTransaction transaction(connection);
    int64_t changed = connection.execute(
        "UPDATE manager_approvals SET status = ?, approved_by = ?, approved_at = ?, reason = ? "
        "WHERE id = ? AND status = 'pending'",
        Json::array({approve ? "approved" : "rejected", *approved_by, local_timestamp(), opt_json(reason),
                     (*request)["id"]}));
    transaction.commit();
    return changed > 0;
}

std::pair<bool, Json> validate_manager_approval(Database& db, const std::string& approval_token,
                                                const std::optional<std::string>& action_code, bool consume) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);  // read and spend under one lock: a token serves once
    auto row = connection.query_one("SELECT * FROM manager_approvals WHERE approval_token = ?",
                                    Json::array({trim_text(approval_token)}));
    if (!row) return {false, "Approval token not found"};
    std::string status = json_text((*row)["status"]);
    if (status != "approved") return {false, "Approval status is '" + status + "'"};
    if (expired(*row)) {
        connection.execute("UPDATE manager_approvals SET status = 'expired' WHERE id = ?", Json::array({(*row)["id"]}));
        transaction.commit();
        return {false, "Approval token expired"};
    }
    if (action_code && !trim_text(*action_code).empty() && trim_text(*action_code) != json_text((*row)["action_code"]))
        return {false, "Approval token action mismatch"};
    if (consume) {
        connection.execute("UPDATE manager_approvals SET status = 'consumed' WHERE id = ?", Json::array({(*row)["id"]}));
        (*row)["status"] = "consumed";
    }
    transaction.commit();
    return {true, *row};
}

bool enforce_manager_approval(Database& db, const std::string& action_code,
                              const std::optional<std::string>& approval_token, bool consume) {
    if (!is_manager_approval_required(db, action_code)) return true;
    if (!approval_token || trim_text(*approval_token).empty())
        throw UserError("approval_required", "Manager approval is required for '" + action_code +
                        "'. Request approval first, then retry with approval token.");
    auto [valid, detail] = validate_manager_approval(db, *approval_token, action_code, consume);
    if (!valid) throw UserError("approval_failed", "Manager approval failed: " + detail.get<std::string>());
    return true;
}

}  // namespace orvessa
