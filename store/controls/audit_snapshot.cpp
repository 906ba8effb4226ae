// Strict audit snapshot: classifies account balances, the accounting equation and the control gaps.
#include "store/controls/audit_snapshot.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/controls/control_reconciliation.hpp"
#include "store/controls/ledger_watch.hpp"
#include "store/accounting/trial_balance.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace {

double control_tolerance(Database& db) {
    try {
        std::string text = db.get_setting("accounting_control_tolerance", std::string("1.0")).value_or("1.0");
        size_t used = 0;
        double value = std::stod(text, &used);
        // std::stod also reads "nan" and "inf". Either would make every later gap > tolerance test
        // false, so no control gap could turn the status critical; 1.0 is used instead.
        return std::isfinite(value) ? value : 1.0;
    } catch (...) {
        // Text that is not a number, or is out of range for a double, lands here, so a mistyped
        // setting still leaves the audit with a usable limit.
        return 1.0;
    }
}

// at() throws when the key is absent, so a report that lacks a counter stops the snapshot instead
// of passing as zero findings.
long long count_of(const Json& integrity, const char* key) { return integrity.at(key).get<long long>(); }

// Both the full and the live snapshot end here, so they classify by the same rules whatever way
// their figures were gathered. An account's net is debit minus credit, which is why the
// credit-side types are subtracted below.
Json build_snapshot(const Json& integrity, const std::vector<AccountNet>& accounts, const Json& reconciliation,
                    double tolerance, int limit_accounts) {
    double receivables_gap = reconciliation.at("receivables_gap").get<double>();
    double inventory_gap = reconciliation.at("inventory_gap").get<double>();
    double assets = 0, liabilities = 0, equity = 0, revenue = 0, expense = 0;
    // Points into the caller's accounts vector, which must stay unchanged until the listed rows
    // have been copied out.
    struct Abnormal {
        const AccountNet* account;
        const char* note;
    };
    std::vector<Abnormal> abnormal;
    for (const AccountNet& account : accounts) {
        double net = account.net;
        if (account.type == "asset") {
            assets += net;
            // A credit balance on 113 is not reported while receivables agree with their subledger
            // within 1.0. This limit is fixed and separate from the configurable tolerance: at a
            // net of -50, a gap of 0.40 keeps the account off the list and a gap of 1.20 puts it
            // on.
            bool receivables_explained = account.code == "113" && std::fabs(receivables_gap) <= 1.0;
            if (net < -0.01 && !receivables_explained) abnormal.push_back({&account, "Asset has credit-side balance"});
        } else if (account.type == "liability") {
            // The sign is turned so that a normal credit balance counts as positive: a net of -500
            // adds 500 to liabilities. Equity and revenue do the same.
            liabilities -= net;
            if (net > 0.01) abnormal.push_back({&account, "Liability has debit-side balance"});
        } else if (account.type == "equity") {
            equity -= net;
            if (net > 0.01) abnormal.push_back({&account, "Equity has debit-side balance"});
        } else if (account.type == "revenue") {
            revenue -= net;
            if (net > 0.01) abnormal.push_back({&account, "Revenue has debit-side balance"});
        } else if (account.type == "expense") {
            expense += net;
            if (net < -0.01) abnormal.push_back({&account, "Expense has credit-side balance"});
        }
    }
    double retained = revenue - expense;
    // Profit not yet closed into equity has to be counted, or the equation would fail during any
    // open period. Assets 1000, liabilities 300, equity 500, revenue 400 and expense 200 give
    // retained 200 and a gap of 0. An account of any other type enters no sum, so its balance
    // shows up in this gap.
    double equation_gap = round_money(assets - (liabilities + equity + retained));

    long long missing = count_of(integrity, "unbalanced_entries") +
                        count_of(integrity, "posted_invoices_without_journal") +
                        count_of(integrity, "returns_without_journal") +
                        count_of(integrity, "purchases_without_journal");
    // A single missing journal is enough for critical. The equation is held to a fixed 1.0, the
    // two control gaps to the tolerance, and a gap exactly at its limit still passes.
    bool critical = missing > 0 || std::fabs(equation_gap) > 1.0 ||
                    count_of(integrity, "negative_journal_amount_lines") > 0 ||
                    std::fabs(receivables_gap) > tolerance || std::fabs(inventory_gap) > tolerance;
    // Accounts on the wrong side alone give a warning; they never hide or soften a critical
    // finding.
    std::string status = critical ? "critical" : !abnormal.empty() ? "warning" : "ok";

    // Sorted before the cut below, so the limit drops the smallest balances. Equal amounts keep
    // the order of the accounts.
    std::stable_sort(abnormal.begin(), abnormal.end(), [](const Abnormal& a, const Abnormal& b) {
        return std::fabs(a.account->net) > std::fabs(b.account->net);
    });
    Json listed = Json::array();
    // The limit is raised to at least 1 before the cast, because a negative int would become a
    // huge size_t and list everything. abnormal_accounts_count still gives the full number.
    size_t keep = static_cast<size_t>(std::max(1, limit_accounts));
    for (size_t i = 0; i < abnormal.size() && i < keep; ++i)
        listed.push_back({{"code", abnormal[i].account->code},
                          {"name", abnormal[i].account->name},
                          {"type", abnormal[i].account->type},
                          {"balance", round_money(abnormal[i].account->net)},
                          {"note", abnormal[i].note}});

    return {{"timestamp", local_timestamp()},
            {"integrity", integrity},
            {"equation_gap", equation_gap},
            {"assets", round_money(assets)},
            {"liabilities", round_money(liabilities)},
            {"equity", round_money(equity)},
            {"retained_earnings", round_money(retained)},
            {"abnormal_accounts_count", abnormal.size()},
            {"abnormal_accounts", listed},
            {"control_reconciliation", reconciliation},
            {"control_tolerance", round_cost(tolerance)},
            {"status", status}};
}

}  // namespace

Json run_strict_accounting_audit_snapshot(Database& db, int limit_accounts) {
    Json integrity = get_accounting_integrity_report(db);
    Json rows = get_trial_balance(db, std::nullopt, today());
    Json reconciliation = get_control_accounts_reconciliation(db);
    return build_snapshot(integrity, account_nets_from_trial_balance(rows), reconciliation, control_tolerance(db),
                          limit_accounts);
}

Json live_accounting_audit_snapshot(Database& db, int limit_accounts) {
    Connection& connection = db.get_connection();
    // One transaction spans the three reads, so findings, totals and reconciliation describe the
    // same state of the books. It is committed before the snapshot is assembled, which keeps the
    // write lock short.
    WriteTransaction transaction(connection);
    Json integrity = live_integrity_report(connection);
    std::vector<AccountNet> accounts = account_nets_from_totals(db, today());
    Json reconciliation = live_control_reconciliation(db);
    transaction.commit();
    return build_snapshot(integrity, accounts, reconciliation, control_tolerance(db), limit_accounts);
}

void rebuild_accounts_current_balance(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    // TOTAL gives 0 where SUM would give NULL, so an account without lines falls back to its
    // opening balance. Opening 100 with debits 50 and credits 30 becomes 120. Without a WHERE
    // clause, every account is rewritten.
    connection.exec(
        "UPDATE accounts SET current_balance = COALESCE(opening_balance, 0) + COALESCE((SELECT ROUND(TOTAL(l.debit) - "
        "TOTAL(l.credit), 4) FROM journal_entry_lines l WHERE l.account_id = accounts.id), 0)");
    // Inside the same transaction, so the balances and the watch totals change together or not at
    // all.
    resync_ledger_watch(connection);
    transaction.commit();
    db.invalidate_reporting_caches();
}

}  // namespace orvessa
