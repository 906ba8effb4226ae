// Ledger watch: trigger-maintained account totals and a queue of touched documents whose findings
// are re-checked by the live audit. The full checks share their SQL with the incremental ones.
#include "store/controls/ledger_watch.hpp"

#include <set>

#include <nlohmann/json.hpp>
#include <vector>

#include "store/core/database.hpp"
#include "store/schema/table_groups.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace {

// One integrity finding: the ids it selects; "{scope}" narrows it to the queued ids of `kind`.
struct IntegrityCheck {
    const char* key;
    const char* kind;
    const char* id_column;
    const char* select_ids;
};

const IntegrityCheck kChecks[] = {
    {"unbalanced_entries", "entry", "l.entry_id",
     "SELECT l.entry_id AS id FROM journal_entry_lines l JOIN journal_entries e ON e.id = l.entry_id WHERE 1 = 1 "
     "{scope} GROUP BY l.entry_id "
     "HAVING ABS(ROUND(SUM(COALESCE(l.debit, 0)), 2) - ROUND(SUM(COALESCE(l.credit, 0)), 2)) > 0.010000001"},
    // "+" keeps the is_posted index out of the plan, so the incremental check looks up only the queued ids.
    {"posted_invoices_without_journal", "invoice", "i.id",
     "SELECT i.id FROM invoices i WHERE +i.is_posted = 1 {scope} AND NOT EXISTS (SELECT 1 FROM journal_entries j "
     "WHERE j.reference_type = 'invoice' AND j.reference_id = i.id) "
     // A sale worth nothing to the books (no amount, no cost of goods) rightly has no entry.
     "AND (ROUND(COALESCE(i.total, 0), 2) <> 0 OR EXISTS (SELECT 1 FROM invoice_items it JOIN products p "
     "ON p.id = it.product_id WHERE it.invoice_id = i.id AND COALESCE(p.is_service, 0) = 0 "
     "AND ROUND(COALESCE(it.quantity, 0) * COALESCE(it.cost_price, 0), 2) <> 0))"},
    {"returns_without_journal", "return", "r.id",
     "SELECT r.id FROM returns r WHERE 1 = 1 {scope} AND NOT EXISTS (SELECT 1 FROM journal_entries j "
     "WHERE j.reference_type = 'return' AND j.reference_id = r.id)"},
    {"purchases_without_journal", "purchase", "p.id",
     "SELECT p.id FROM purchases p WHERE LOWER(p.status) = 'completed' {scope} AND NOT EXISTS (SELECT 1 FROM "
     "journal_entries j WHERE j.reference_type = 'purchase' AND j.reference_id = p.id)"},
    // The discount may be a percentage or an amount, with or without the delivery fee.
    {"invoice_math_mismatch", "invoice", "i.id",
     "SELECT i.id FROM (SELECT id, ROUND(COALESCE(total, 0), 2) AS t, COALESCE(subtotal, 0) AS s, "
     "COALESCE(discount_value, 0) AS d, COALESCE(tax_amount, 0) AS x, COALESCE(delivery_fee, 0) AS f FROM invoices) i "
     "WHERE 1 = 1 {scope} AND ABS(i.t - ROUND(i.s - i.s * i.d / 100 + i.x, 2)) > 0.050000001 "
     "AND ABS(i.t - ROUND(i.s - i.d + i.x, 2)) > 0.050000001 "
     "AND ABS(i.t - ROUND(i.s - i.s * i.d / 100 + i.x + i.f, 2)) > 0.050000001 "
     "AND ABS(i.t - ROUND(i.s - i.d + i.x + i.f, 2)) > 0.050000001"},
};

// Named, because the planner prefers scanning the covering amounts index: the partial index holds only the faults.
const char* const kNegativeLines =
    "SELECT COUNT(*) FROM journal_entry_lines INDEXED BY idx_journal_lines_negative WHERE debit < 0 OR credit < 0";

std::string scoped(const IntegrityCheck& check, bool incremental) {
    std::string sql = check.select_ids;
    std::string scope = incremental ? std::string(" AND ") + check.id_column +
                                          " IN (SELECT ref_id FROM accounting_audit_queue WHERE kind = '" +
                                          check.kind + "')"
                                    : std::string();
    sql.replace(sql.find("{scope}"), 7, scope);
    return sql;
}

}  // namespace

void install_ledger_watch(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    bool complete = true;
    Statement exists = connection.prepare("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?");
    for (const schema::TriggerDef& trigger : schema::ledger_watch_triggers()) {
        exists.bind_text(1, trigger.name);
        bool found = exists.step();
        exists.reset();
        if (found) continue;
        complete = false;
        connection.exec(std::string("CREATE TRIGGER ") + trigger.name + " " + trigger.body);
    }
    if (!complete) resync_ledger_watch(connection);
    transaction.commit();
}

void resync_ledger_watch(Connection& connection) {
    WriteTransaction transaction(connection);
    connection.exec(
        "DELETE FROM journal_account_totals;"
        "INSERT INTO journal_account_totals (account_id, debit, credit) SELECT account_id, "
        "TOTAL(debit), TOTAL(credit) FROM journal_entry_lines GROUP BY account_id;"
        "DELETE FROM accounting_audit_queue; DELETE FROM accounting_audit_findings;");
    connection.exec("DELETE FROM control_totals");
    connection.exec("INSERT INTO control_totals (name, micros) SELECT 'receivables', COALESCE(SUM(" +
                    schema::customer_balance_micros("customers") + "), 0) FROM customers");
    connection.exec("INSERT INTO control_totals (name, micros) SELECT 'inventory', COALESCE(SUM(" +
                    schema::stock_worth_micros("products") + "), 0) FROM products");
    for (const IntegrityCheck& check : kChecks)
        connection.execute(std::string("INSERT OR IGNORE INTO accounting_audit_findings (finding, ref_id) SELECT '") +
                               check.key + "', id FROM (" + scoped(check, false) + ")",
                           nullptr);
    transaction.commit();
}

namespace {

// The incremental statements of each check, built once: every posted document runs them, so they are
// prepared once per connection instead of parsed again at each sale.
struct IncrementalCheck {
    std::string clear;
    std::string refill;
};

const std::vector<IncrementalCheck>& incremental_checks() {
    static const std::vector<IncrementalCheck> statements = [] {
        std::vector<IncrementalCheck> built;
        for (const IntegrityCheck& check : kChecks)
            built.push_back({std::string("DELETE FROM accounting_audit_findings WHERE finding = '") + check.key +
                                 "' AND ref_id IN (SELECT ref_id FROM accounting_audit_queue WHERE kind = '" +
                                 check.kind + "')",
                             std::string("INSERT OR IGNORE INTO accounting_audit_findings (finding, ref_id) SELECT '") +
                                 check.key + "', id FROM (" + scoped(check, true) + ")"});
        return built;
    }();
    return statements;
}

}  // namespace

std::map<std::string, long long> integrity_counts(Connection& connection, bool incremental) {
    std::map<std::string, long long> counts;
    if (incremental) {
        // Only the checks of the kinds queued since the last run: a sale never re-reads returns or purchases.
        std::set<std::string> queued;
        Statement kinds = connection.cached("SELECT DISTINCT kind FROM accounting_audit_queue");
        while (kinds.step()) queued.insert(kinds.get_text(0));
        kinds.reset();
        const std::vector<IncrementalCheck>& checks = incremental_checks();
        for (size_t i = 0; i < checks.size(); ++i) {
            if (!queued.count(kChecks[i].kind)) continue;
            connection.cached(checks[i].clear).run();
            connection.cached(checks[i].refill).run();
        }
        if (!queued.empty()) connection.cached("DELETE FROM accounting_audit_queue").run();
        for (const IntegrityCheck& check : kChecks) counts[check.key] = 0;
        Statement count = connection.cached("SELECT finding, COUNT(*) FROM accounting_audit_findings GROUP BY finding");
        while (count.step()) {
            auto known = counts.find(count.get_text(0));
            if (known != counts.end()) known->second = count.get_int(1);
        }
        count.reset();
    } else {
        for (const IntegrityCheck& check : kChecks)
            counts[check.key] = connection.scalar("SELECT COUNT(*) FROM (" + scoped(check, false) + ")", nullptr)
                                    ->get<long long>();
    }
    Statement negative = connection.cached(kNegativeLines);
    negative.step();
    counts["negative_journal_amount_lines"] = negative.get_int(0);
    negative.reset();
    return counts;
}

}  // namespace orvessa
