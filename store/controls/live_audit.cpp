// Live accounting health: stored under the accounting_live_health_* settings after each audit.
#include "store/controls/live_audit.hpp"

#include <nlohmann/json.hpp>

#include "store/controls/audit_snapshot.hpp"
#include "store/core/row_values.hpp"
#include "store/core/text.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/core/log.hpp"

namespace orvessa {


namespace {

// Runs the accounting audit after postings and keeps its latest result in three settings, so later
// readers can reuse it without auditing again. run_live_audit_within wraps the audit in a
// savepoint of the document's transaction, and commit_money_document calls it just before
// committing. The strict-mode guard reads the same stored snapshot through
// get_accounting_live_health, which runs a new audit when no usable one is stored. Snapshots built
// here directly carry an empty timestamp and no findings, for when auditing is off or the health
// cannot be read.
Json quiet_snapshot(const char* status, const std::string& source) {
    return {{"timestamp", ""},           {"integrity", Json::object()},
            {"equation_gap", 0},         {"abnormal_accounts_count", 0},
            {"abnormal_accounts", Json::array()}, {"status", status},
            {"source", source}};
}

}  // namespace

bool is_live_audit_enabled(Database& db) {
    return flag_is_on(db.get_setting("accounting_live_audit_enabled", std::string("1")).value_or(""));
}

bool is_live_audit_strict(Database& db) {
    return flag_is_on(db.get_setting("accounting_live_audit_strict", std::string("0")).value_or(""));
}

Json run_post_transaction_accounting_audit(Database& db, const std::string& source) {
    if (!is_live_audit_enabled(db)) return quiet_snapshot("disabled", source);
    Json snapshot = live_accounting_audit_snapshot(db, 10);
    snapshot["source"] = source;
    // The three settings are written in one transaction, so the JSON, status and time on record
    // come from the same audit.
    WriteTransaction transaction(db);
    db.set_setting("accounting_live_health_json", snapshot.dump());
    std::string status = snapshot.value("status", std::string("ok"));
    // An empty status is stored as "ok" in this setting only; the JSON saved above keeps it empty.
    db.set_setting("accounting_live_health_status", status.empty() ? "ok" : status);
    db.set_setting("accounting_live_health_at", snapshot.value("timestamp", std::string()));
    transaction.commit();
    return snapshot;
}

void run_live_audit_within(Database& db, const std::string& source, const std::string& warn_label) {
    Connection& connection = db.get_connection();
    try {
        Savepoint step(connection, "live_audit");
        run_post_transaction_accounting_audit(db, source);
        step.release();
    } catch (const std::exception& error) {
        if (!connection.in_transaction()) throw;
        log::debug("LIVE_AUDIT_WARN", warn_label + ": " + error.what());
    }
}

void commit_money_document(Database& db, WriteTransaction& transaction, const std::string& audit_source,
                           const std::string& warn_label) {
    run_live_audit_within(db, audit_source, warn_label);
    // The audit must come before this commit to be saved with the document. The caches are dropped
    // after it: dropped earlier, they could be refilled from the old rows, and if the commit
    // throws they are not touched.
    transaction.commit();
    db.invalidate_reporting_caches();
    db.invalidate_product_caches();
}

Json get_accounting_live_health(Database& db) {
    try {
        if (!is_live_audit_enabled(db)) return quiet_snapshot("disabled", "disabled");
        auto stored = db.get_setting("accounting_live_health_json");
        if (stored) {
            // With exceptions turned off, malformed text parses to a discarded value, which is not
            // an object, so it leads to a fresh audit just as a missing setting does. That path
            // writes settings, so this read can write.
            Json parsed = Json::parse(*stored, nullptr, false);
            if (parsed.is_object()) return parsed;
        }
        return run_post_transaction_accounting_audit(db, "on_demand");
    } catch (...) {
        return quiet_snapshot("warning", "fallback");
    }
}

void enforce_accounting_guard(Database& db, const std::string& operation_name) {
    if (!is_live_audit_enabled(db) || !is_live_audit_strict(db)) return;
    Json health = get_accounting_live_health(db);
    // The stored JSON is only known to be an object, so the type is checked before get, which
    // would throw on a non-string.
    std::string status = health.contains("status") && health["status"].is_string() ? health["status"].get<std::string>()
                                                                                    : std::string();
    // Case and outer spaces are ignored, so " Critical " blocks the operation, while "warning",
    // "disabled" or a missing status lets it through.
    if (ascii_lower(trim_text(status)) != "critical") return;
    std::string message = "تم إيقاف " + operation_name + " لأن آخر تدقيق محاسبي كان حرجاً";
    std::string timestamp =
        health.contains("timestamp") && health["timestamp"].is_string() ? health["timestamp"].get<std::string>() : "";
    if (!timestamp.empty()) message += " (" + timestamp + ")";
    message += ". راجع قسم المحاسبة قبل المتابعة.";
    throw UserError("accounting_critical", message);
}

}  // namespace orvessa
