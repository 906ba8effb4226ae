// The period close checklist and its runs.
#include "store/fiscal/period_close.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "store/accounting/account_mappings.hpp"
#include "store/controls/audit_snapshot.hpp"
#include "store/controls/control_reconciliation.hpp"
#include "store/core/row_values.hpp"
#include "store/approvals/manager_approvals.hpp"
#include "store/accounting/trial_balance.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

constexpr double kGapTolerance = 1.0;

void require_period(const std::string& start_date, const std::string& end_date) {
    if (!is_calendar_date(start_date) || !is_calendar_date(end_date))
        throw UserError("invalid_date", "تاريخ الفترة غير صالح (الصيغة YYYY-MM-DD)",
                        "The period dates are not valid (YYYY-MM-DD)");
    if (start_date > end_date)
        throw UserError("invalid_period", "بداية الفترة بعد نهايتها", "The period starts after it ends");
}

// The tax collected less the tax paid within the period, from the tax account's lines.
double period_net_tax(Database& db, const std::string& start_date, const std::string& end_date) {
    std::optional<int64_t> tax_account = get_mapping_account_id(db, "pos_tax");
    if (!tax_account) return 0;
    auto net = db.get_connection().scalar(
        "SELECT COALESCE(SUM(l.credit - l.debit), 0) FROM journal_entry_lines l "
        "JOIN journal_entries e ON e.id = l.entry_id "
        "WHERE l.account_id = ? AND substr(e.entry_date, 1, 10) BETWEEN ? AND ?",
        Json::array({*tax_account, start_date, end_date}));
    return round_money(net ? net->get<double>() : 0.0);
}

long long count_in(const Json& report, const char* key) {
    return report.contains(key) ? report[key].get<long long>() : 0;
}

Json item(const char* code, bool ok, const Json& value) { return {{"code", code}, {"ok", ok}, {"value", value}}; }

}  // namespace

Json build_period_close_checklist(Database& db, const std::string& start_date, const std::string& end_date) {
    require_period(start_date, end_date);
    Json integrity = get_accounting_integrity_report(db);
    Json snapshot = run_strict_accounting_audit_snapshot(db, 10);
    Json control = get_control_accounts_reconciliation(db);
    long long unbalanced = count_in(integrity, "unbalanced_entries");
    long long without_journal = count_in(integrity, "posted_invoices_without_journal");
    long long negative = count_in(integrity, "negative_journal_amount_lines");
    double receivables_gap = control.value("receivables_gap", 0.0);
    double inventory_gap = control.value("inventory_gap", 0.0);
    double equation_gap = snapshot.value("equation_gap", 0.0);
    Json items = Json::array({
        item("journals_balanced", unbalanced == 0, unbalanced),
        item("posted_without_journal", without_journal == 0, without_journal),
        item("negative_journal_lines", negative == 0, negative),
        item("control_receivables_gap", std::fabs(receivables_gap) <= kGapTolerance, receivables_gap),
        item("control_inventory_gap", std::fabs(inventory_gap) <= kGapTolerance, inventory_gap),
        item("equation_gap", std::fabs(equation_gap) <= kGapTolerance, equation_gap),
        item("tax_reviewed", true, period_net_tax(db, start_date, end_date)),
    });
    bool ok = true;
    for (const Json& entry : items) ok = ok && entry["ok"].get<bool>();
    return {{"start_date", start_date}, {"end_date", end_date}, {"items", items}, {"ok", ok}};
}

Json execute_period_close(Database& db, const PeriodCloseRequest& request) {
    require_period(request.start_date, request.end_date);
    enforce_manager_approval(db, "period_close", request.approval_token, true);
    Json checklist = build_period_close_checklist(db, request.start_date, request.end_date);
    bool passed = checklist["ok"].get<bool>();
    if (!passed && !request.force)
        return {{"closed", false}, {"message", "Checklist failed"}, {"checklist", checklist}};
    Json snapshot = run_strict_accounting_audit_snapshot(db, 20);
    std::string status = passed ? "closed" : "validated";
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection, Durability::Full);
    connection.execute(
        "INSERT INTO period_close_runs (period_start, period_end, status, checklist_json, snapshot_json, closed_by, "
        "closed_at, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        Json::array({request.start_date, request.end_date, status, checklist.dump(), snapshot.dump(),
                     opt_json(request.user_id), utc_timestamp(), opt_json(request.notes)}));
    int64_t run_id = connection.last_insert_rowid();
    transaction.commit();
    db.invalidate_reporting_caches();
    return {{"closed", status == "closed"}, {"run_id", run_id}, {"status", status}, {"checklist", checklist}};
}

Json get_period_close_runs(Database& db, int64_t limit) {
    return db.get_connection().query("SELECT * FROM period_close_runs ORDER BY id DESC LIMIT ?",
                                     Json::array({limit > 0 ? limit : 50}));
}

}  // namespace orvessa
