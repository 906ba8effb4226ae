// Corrective postings of the control accounts. Each runs in one transaction with the approval it spends, so a
// refused or failed posting leaves the approval usable and the books untouched.
#include "store/controls/control_corrections.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/accounts.hpp"
#include "store/controls/audit_snapshot.hpp"
#include "store/controls/control_reconciliation.hpp"
#include "store/accounting/journal.hpp"
#include "store/core/row_values.hpp"
#include "store/approvals/manager_approvals.hpp"
#include "store/accounting/suspense_account.hpp"
#include "store/core/text.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/parties/party_repairs.hpp"

namespace orvessa {


namespace {

using AccountId = std::optional<int64_t>;

// The manual and the automatic corrections ask for approval under this one action name, so
// changing it affects both.
constexpr const char* kApprovalAction = "inventory_control_adjustment";

// The caches are dropped first because callers measure the gap before and after a posting within
// one call; a cached report could repeat the old figures as the new ones.
Json fresh_reconciliation(Database& db) {
    db.invalidate_reporting_caches();
    db.invalidate_product_caches();
    return get_control_accounts_reconciliation(db);
}

void require_approval(Database& db, const CorrectionApproval& approval) {
    // An administrator passes without a token, or with a blank one. A token that is supplied is
    // still enforced, for administrators too.
    if (approval.administrator_acting && !(approval.token && !trim_text(*approval.token).empty())) return;
    enforce_manager_approval(db, kApprovalAction, approval.token, true);
}

// A positive gap (subledger above the ledger) debits the control account; a negative one credits it.
void add_gap_lines(std::vector<JournalLine>& lines, AccountId control, AccountId suspense, double gap,
                   const std::string& control_text, const std::string& offset_text) {
    // Both lines take this one rounded amount, so each pair balances by itself. A gap of 25.50
    // debits control and credits suspense by 25.50; a gap of -25.50 swaps the sides.
    double amount = round_money(std::fabs(gap));
    bool raise = gap > 0;
    lines.push_back({control, raise ? amount : 0, raise ? 0 : amount, control_text});
    lines.push_back({suspense, raise ? 0 : amount, raise ? amount : 0, offset_text});
}

// The line's account_id must be set, as it is dereferenced unchecked; the preview builds lines
// only after testing both accounts. An account that cannot be found is shown from an empty object
// instead of failing the preview.
Json line_json(Database& db, const JournalLine& line) {
    Json account = get_account_by_id(db, *line.account_id).value_or(Json::object());
    return {{"account_id", *line.account_id},      {"account_code", column_value(account, "code")},
            {"account_name", column_value(account, "name")}, {"debit", line.debit},
            {"credit", line.credit},                  {"description", line.description}};
}

// Gives each correction the same frame: dated today, on branch 1, with fiscal validation skipped.
// reference_id is 0 because no source document stands behind the entry, so reference_type is what
// tells the corrections apart.
PostedEntry post_correction(Database& db, const std::string& description, std::vector<JournalLine> lines,
                            std::optional<int64_t> user_id, const char* reference_type) {
    JournalEntryRequest request;
    request.entry_date = today();
    request.description = description;
    request.lines = std::move(lines);
    request.user_id = user_id;
    request.branch_id = 1;
    request.reference_type = reference_type;
    request.reference_id = 0;
    request.skip_fiscal_validation = true;
    return create_journal_entry(db, request);
}

std::vector<JournalLine> inventory_preview_lines(Database& db, double gap) {
    AccountId inventory = get_mapping_account_id(db, "pos_inventory");
    AccountId suspense = suspense_account_id(db);
    // An empty result covers three cases: no gap worth posting, no mapped inventory account, or no
    // suspense account. Callers take it as nothing to post. A gap of 0.01 passes the threshold, a
    // gap of 0 does not.
    if (std::fabs(gap) <= 0.009 || !inventory || !suspense) return {};
    std::vector<JournalLine> lines;
    add_gap_lines(lines, inventory, suspense, gap, "Inventory control adjustment preview",
                  "Offset inventory control adjustment preview");
    return lines;
}

Json preview_of(Database& db, double gap, const std::vector<JournalLine>& lines) {
    if (lines.empty())
        return {{"available", false}, {"gap", gap}, {"message", "No adjustment needed or accounts are not configured"}};
    Json rows = Json::array();
    for (const JournalLine& line : lines) rows.push_back(line_json(db, line));
    return {{"available", true}, {"gap", gap}, {"lines", rows}};
}

// Rounded before any comparison, so the threshold test, the posted amount and the reported gap all
// rest on the same figure. The key must be present, since operator[] on a const Json cannot add
// it.
double inventory_gap(const Json& reconciliation) { return round_money(json_number(reconciliation["inventory_gap"])); }

}  // namespace

// Builds its lines with the same helper as the posting but writes no entry. The posting measures
// the gap again, so its amount can differ from a preview taken before stock moved.
Json build_inventory_control_adjustment_preview(Database& db) {
    double gap = inventory_gap(fresh_reconciliation(db));
    return preview_of(db, gap, inventory_preview_lines(db, gap));
}

Json post_inventory_control_adjustment(Database& db, std::optional<int64_t> user_id, const CorrectionApproval& approval,
                                       const std::optional<std::string>& notes) {
    Json result;
    {
        // The approval, the measured gap and the entry share this transaction, so no other write
        // can change the gap between measuring and posting it.
        WriteTransaction transaction(db, Durability::Full);
        require_approval(db, approval);
        double gap = inventory_gap(fresh_reconciliation(db));
        std::vector<JournalLine> lines = inventory_preview_lines(db, gap);
        if (lines.empty()) {
            transaction.commit();  // the approval stays spent: it was used for this call
            return {{"posted", false}, {"message", "No adjustment needed"}, {"preview", preview_of(db, gap, lines)}};
        }
        std::string description = "قيد تسوية فرق المخزون الرقابي";
        // Blank notes add nothing; "  recount " is appended as " | recount".
        if (notes && !trim_text(*notes).empty()) description += " | " + trim_text(*notes);
        PostedEntry entry = post_correction(db, description, std::move(lines), user_id, "inventory_control_adjustment");
        // Runs after the entry so that the stored balances include its lines, and before the
        // commit so that both are kept together.
        rebuild_accounts_current_balance(db);
        transaction.commit();
        result = {{"posted", true}, {"entry_id", entry.id}, {"entry_number", entry.number}, {"gap", gap}};
    }
    // Measured after the commit, so it reports the books as they now stand and lets the caller see
    // whether the gap has closed.
    result["after"] = fresh_reconciliation(db);
    return result;
}

// Corrects receivables and inventory in a single entry against the suspense account, each only
// when its own gap exceeds the tolerance.
Json auto_reconcile_control_accounts(Database& db, std::optional<int64_t> user_id, double tolerance,
                                     const CorrectionApproval& approval) {
    Json result;
    {
        WriteTransaction transaction(db, Durability::Full);
        require_approval(db, approval);
        AccountId suspense = suspense_account_id(db);
        // Unlike the manual posting, which answers posted: false here, a missing suspense account
        // is an error: without it neither gap has an offset.
        if (!suspense)
            throw UserError("suspense_account_missing", "لا يوجد حساب تسويات/ملكية (3199/31/3) لإجراء قيد التسوية",
                            "No suspense or equity account (3199/31/3) for the reconciliation entry");
        Json before = fresh_reconciliation(db);
        // With a tolerance of 0.01, a receivables gap of 40 and a stock gap of -15 give four
        // lines: debit receivables 40, credit suspense 40, credit inventory 15, debit suspense 15.
        // Both sides total 55.
        std::vector<JournalLine> lines;
        double receivables_gap = round_money(json_number(before["receivables_gap"]));
        AccountId receivables = get_mapping_account_id(db, "pos_credit");
        // An unmapped account is passed over without an error, and the other one can still be
        // corrected. A gap equal to the tolerance is left alone.
        if (receivables && std::fabs(receivables_gap) > tolerance)
            add_gap_lines(lines, receivables, suspense, receivables_gap, "تسوية ذمم مدينة مع سجل العملاء",
                          "مقابل تسوية الذمم (حساب تسويات رقابية)");
        double stock_gap = inventory_gap(before);
        AccountId inventory = get_mapping_account_id(db, "pos_inventory");
        if (inventory && std::fabs(stock_gap) > tolerance)
            add_gap_lines(lines, inventory, suspense, stock_gap, "تسوية مخزون مع الرصيد التشغيلي",
                          "مقابل تسوية المخزون (حساب تسويات رقابية)");
        // Also reached when gaps exist but neither account is mapped, so the returned
        // reconciliation can still show them.
        if (lines.empty()) {
            transaction.commit();
            return {{"posted", false}, {"message", "No reconciliation needed"}, {"reconciliation", before}};
        }
        PostedEntry entry = post_correction(db, "قيد تسوية آلي للحسابات الرقابية (ذمم/مخزون)", std::move(lines),
                                            user_id, "reconciliation");
        rebuild_accounts_current_balance(db);
        transaction.commit();
        result = {{"posted", true}, {"entry_id", entry.id}, {"entry_number", entry.number},
                  {"reconciliation_before", before}};
    }
    result["reconciliation_after"] = fresh_reconciliation(db);
    return result;
}

Json run_strict_rebuild_and_reconcile(Database& db, std::optional<int64_t> user_id, double tolerance,
                                      const CorrectionApproval& approval) {
    Json result;
    {
        // The rebuild and the correction stand or fall together with the approval.
        WriteTransaction transaction(db, Durability::Full);
        // Must come before the reconciliation: the receivables gap depends on partner balances,
        // and an entry computed from the old ones would miss what the rebuild changes.
        result["normalized"] = normalize_partner_transactions_and_rebuild_balances(db);
        // Taken after the normalization, so "before" means before the correcting entry and not
        // before the whole run.
        result["before"] = fresh_reconciliation(db);
        // Opens its own WriteTransaction inside this one and checks the approval there. An
        // exception from it skips the commit below, so the rebuild is not kept either. When it
        // finds nothing to post it returns normally, and the rebuild is still committed.
        result["reconcile"] = auto_reconcile_control_accounts(db, user_id, tolerance, approval);
        transaction.commit();
    }
    result["after"] = fresh_reconciliation(db);
    return result;
}

}  // namespace orvessa
