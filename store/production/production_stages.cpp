// The stages of a production order after its draft: release, issue materials, complete, cancel, and the
// one-call production that runs them in turn. Every stage is one transaction: its stock movements, its entry
// and its status are saved together or not at all.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "store/accounting/journal.hpp"
#include "store/approvals/manager_approvals.hpp"
#include "store/controls/live_audit.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/production/production_accounts.hpp"
#include "store/production/production_order_rows.hpp"
#include "store/production/production_orders.hpp"
#include "store/stock/stock.hpp"

namespace orvessa {

namespace {

// Carries an order from draft through released and materials_issued to completed, or to cancelled,
// with the status deciding which steps are still allowed. Each stage opens its write transaction
// before reading the order it acts on, so the check and the change see the same state, and an
// early return or throw leaves before the commit. Issuing debits work in process with the
// material; completion adds labour and other costs, then credits the whole total out to finished
// goods and waste. Repeating a stage that is already done returns the id without moving stock or
// posting again. Audit calls come after the commit.
void move_stock(Database& db, const ProductionOrderRow& order, int64_t product_id, double quantity,
                const char* movement_type, const char* reference_type, std::optional<int64_t> user_id,
                const std::string& notes) {
    StockChange change;
    change.product_id = product_id;
    change.quantity_change = quantity;
    change.movement_type = movement_type;
    change.reference_type = reference_type;
    change.reference_id = order.id;
    change.user_id = user_id ? Json(*user_id) : Json(nullptr);
    change.branch_id = order.branch_id;
    change.notes = notes;
    // Throwing here abandons the whole stage, so earlier movements of the same order are not kept
    // without this one.
    if (!update_stock(db, change))
        throw UserError("not_found", "المنتج رقم " + std::to_string(product_id) + " غير موجود",
                        "Product " + std::to_string(product_id) + " does not exist");
}

// Ties the entry to the order through its reference type, id and branch. The reference type
// differs by stage, which keeps the issue, completion and cancellation entries of one order apart.
void post_production_entry(Database& db, const ProductionOrderRow& order, std::vector<JournalLine> lines,
                           const char* reference_type, const std::string& description,
                           std::optional<int64_t> user_id) {
    // An order with no cost, or with no accounts to post to, yields no lines; the stage then goes
    // on without an entry.
    if (lines.empty()) return;
    JournalEntryRequest entry;
    // Dated on the day the stage runs, not the day the order was created.
    entry.entry_date = today();
    entry.description = description;
    entry.lines = std::move(lines);
    entry.user_id = user_id;
    entry.branch_id = order.branch_id;
    entry.reference_type = reference_type;
    entry.reference_id = order.id;
    create_journal_entry(db, entry);
}

// The completion entry. The finished goods take the order's total less the waste's share, both as frozen at
// the draft, so the entry balances to the cent whatever the rounding of the four-decimal unit cost.
std::vector<JournalLine> completion_lines(const ProductionOrderRow& order, const ProductionAccounts& accounts) {
    const std::string& number = order.number;
    // The stored total already contains labour and other costs, so it is passed as the material
    // with zeros for the rest, and only the split is worked out again. A total of 500 with 90 good
    // and 10 wasted units gives 50 of waste and 450 of finished goods.
    ProductionCosts costs = production_costs(order.total_cost, 0, 0, order.quantity, order.waste_quantity);
    std::vector<JournalLine> lines;
    // Both accounts are required because the two lines are a pair: one without the other would
    // unbalance the entry.
    if (order.labor_cost > 0 && accounts.labour_absorbed && accounts.work_in_process) {
        lines.push_back({accounts.work_in_process, order.labor_cost, 0, "تحميل عمالة " + number});
        lines.push_back({accounts.labour_absorbed, 0, order.labor_cost, "مقابل عمالة " + number});
    }
    // Same pairing for the other costs. With 320 of material debited at the issue, 100 of labour
    // and 80 here, work in process has received 500, the amount credited at the end.
    if (order.other_costs > 0 && accounts.overhead_absorbed && accounts.work_in_process) {
        lines.push_back({accounts.work_in_process, order.other_costs, 0, "تحميل صناعي " + number});
        lines.push_back({accounts.overhead_absorbed, 0, order.other_costs, "مقابل تحميل صناعي " + number});
    }
    if (costs.finished_goods_value > 0 && accounts.finished_goods)
        lines.push_back({accounts.finished_goods, costs.finished_goods_value, 0, "إنتاج تام " + number});
    // Without a waste account the share is debited back to work in process, so the debits still
    // add up to the total credited below.
    if (costs.waste_value > 0) {
        auto waste_account = accounts.waste ? accounts.waste : accounts.work_in_process;
        lines.push_back({waste_account, costs.waste_value, 0, "هدر إنتاج " + number});
    }
    // One credit for the full total matches the finished goods and waste debits together: 450 + 50
    // = 500.
    if (order.total_cost > 0 && accounts.work_in_process)
        lines.push_back({accounts.work_in_process, 0, round_money(order.total_cost), "إقفال WIP " + number});
    return lines;
}

// Keeps the order's existing notes and puts the reason on a new line; a blank side adds no stray
// line break.
std::string joined_notes(const std::string& old_notes, const std::optional<std::string>& reason) {
    std::string first = trim_text(old_notes);
    std::string second = trim_text(reason.value_or(""));
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + "\n" + second;
}

}  // namespace

int64_t release_production_order(Database& db, int64_t order_id, std::optional<int64_t> user_id) {
    Connection& connection = db.get_connection();
    // Opened before the read so that no other writer can change the status between the check and
    // the update.
    WriteTransaction transaction(connection);
    ProductionOrderRow order = read_production_order(db, order_id);
    // An order at or past this stage is left as it is, so a repeated release neither fails nor
    // pulls an issued order back.
    if (order.status == "released" || order.status == "materials_issued" || order.status == "completed")
        return order_id;
    if (order.status == "cancelled")
        throw UserError("order_cancelled", "لا يمكن اعتماد أمر إنتاج ملغي", "A cancelled production order cannot be released");
    // Later stages take the materials from these stored lines, so an order without them could not
    // go on to the issue.
    if (read_consumption(db, order_id).empty())
        throw UserError("no_materials", "لا يمكن اعتماد أمر إنتاج بدون مواد خام",
                        "A production order without raw materials cannot be released");
    // No stamp column is passed for a release, unlike the issue and the completion.
    set_production_status(db, order_id, "released", nullptr);
    transaction.commit();
    // Placed after the commit, so a release that failed is not recorded as done.
    audit_production(db, user_id, "PRODUCTION_RELEASE", order_id, "اعتماد أمر الإنتاج " + order.number);
    return order_id;
}

// Takes the components out of stock and moves their value from raw materials to work in process. A
// draft is accepted as well as a released order, which lets the completion issue materials without
// a separate release.
int64_t issue_production_materials(Database& db, int64_t order_id, std::optional<int64_t> user_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection, Durability::Full);
    ProductionOrderRow order = read_production_order(db, order_id);
    if (order.status == "materials_issued" || order.status == "completed") return order_id;
    if (order.status == "cancelled")
        throw UserError("order_cancelled", "لا يمكن صرف مواد لأمر إنتاج ملغي",
                        "Materials cannot be issued to a cancelled production order");
    std::vector<ConsumptionLine> lines = read_consumption(db, order_id);
    if (lines.empty())
        throw UserError("no_materials", "لا توجد مواد خام على أمر الإنتاج", "The production order has no raw materials");

    std::string description = "صرف مواد خام لأمر " + order.number;
    // Negative because the components leave stock. A failure on any line abandons the lines before
    // it too.
    for (const ConsumptionLine& line : lines)
        move_stock(db, order, line.component_id, -line.quantity, "production_out", "production", user_id, description);
    // Valued at the unit costs stored on the order's lines, not at the products' present prices,
    // so a later price change does not alter the entry.
    double material = consumption_cost(lines);
    ProductionAccounts accounts = resolve_production_accounts(db);
    // With a zero value or either account not set, the stock movements and the new status are
    // still saved, only without an entry.
    if (material > 0 && accounts.raw_materials && accounts.work_in_process)
        post_production_entry(db, order,
                              {{accounts.work_in_process, material, 0, "WIP for " + order.number},
                               {accounts.raw_materials, 0, material, "Raw materials issue " + order.number}},
                              "production_issue", description, user_id);
    set_production_status(db, order_id, "materials_issued", "materials_issued_at");
    commit_money_document(db, transaction, "production_issue", "production_issue");
    audit_production(db, user_id, "PRODUCTION_ISSUE", order_id, "صرف مواد أمر الإنتاج " + order.number);
    return order_id;
}

int64_t complete_production_order(Database& db, int64_t order_id, std::optional<int64_t> user_id,
                                  bool update_cost_price, bool auto_issue) {
    {
        // Read outside a write transaction because the issue below opens its own. This look only
        // decides whether to issue; the checks that count are made again further down.
        ProductionOrderRow order = read_production_order(db, order_id);
        if (order.status == "completed") return order_id;
        if (order.status == "cancelled")
            throw UserError("order_cancelled", "لا يمكن إقفال أمر إنتاج ملغي",
                            "A cancelled production order cannot be completed");
        // The issue is a stage of its own: it stays done when the completion below fails.
        if (order.status != "materials_issued" && auto_issue) issue_production_materials(db, order_id, user_id);
    }
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection, Durability::Full);
    // Read again because the status may have changed since the first look, through the issue just
    // made or another workstation.
    ProductionOrderRow order = read_production_order(db, order_id);
    if (order.status == "completed") return order_id;  // another workstation got there first
    // Reached when auto_issue is false and materials are still outstanding, or when the order was
    // cancelled in the meantime.
    if (order.status != "materials_issued")
        throw UserError("materials_not_issued", "يجب صرف المواد أولًا قبل إقفال الإنتاج",
                        "Materials must be issued before the production is completed");
    // Written as a negated comparison so that NaN is refused along with zero and negatives.
    if (!(order.quantity > 0))
        throw UserError("invalid_quantity", "كمية الإنتاج غير صالحة", "The production quantity is not valid");

    std::string description = "إقفال أمر إنتاج " + order.number;
    // Only the good output enters stock; the waste appears in the entry as a value and has no
    // movement of its own.
    move_stock(db, order, order.product_id, order.quantity, "production_in", "production", user_id, description);
    ProductionAccounts accounts = resolve_production_accounts(db);
    post_production_entry(db, order, completion_lines(order, accounts), "production_complete", description, user_id);
    // Sets the product's cost to the unit cost frozen on the order. A zero cost is skipped so it
    // cannot overwrite the existing price.
    if (update_cost_price && order.unit_cost > 0)
        connection.execute("UPDATE products SET cost_price = ? WHERE id = ?",
                           Json::array({order.unit_cost, order.product_id}));
    set_production_status(db, order_id, "completed", "completed_at");
    commit_money_document(db, transaction, "production_complete", "production_complete");
    audit_production(db, user_id, "PRODUCTION_COMPLETE", order_id, "إقفال أمر الإنتاج " + order.number);
    return order_id;
}

// Closes an unfinished order and, if its materials were issued, puts back both the stock and the
// ledger value. The approval is enforced before anything is read, so it is needed even for an
// order that turns out to be cancelled already.
int64_t cancel_production_order(Database& db, int64_t order_id, std::optional<int64_t> user_id,
                                const std::optional<std::string>& approval_token,
                                const std::optional<std::string>& notes) {
    enforce_manager_approval(db, "production_cancel", approval_token, true);
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection, Durability::Full);
    ProductionOrderRow order = read_production_order(db, order_id);
    if (order.status == "completed")
        throw UserError("order_completed", "لا يمكن إلغاء أمر إنتاج مكتمل",
                        "A completed production order cannot be cancelled");
    if (order.status == "cancelled") return order_id;
    // Drafts and released orders have moved no stock and posted nothing, so for them only the
    // status and notes change.
    if (order.status == "materials_issued") {
        std::vector<ConsumptionLine> lines = read_consumption(db, order_id);
        std::string stock_note = "عكس صرف المواد لأمر " + order.number;
        // The opposite sign of the issue: a line that took out 2.5 puts 2.5 back in the order's
        // branch.
        for (const ConsumptionLine& line : lines)
            move_stock(db, order, line.component_id, line.quantity, "production_issue_reverse", "production_cancel",
                       user_id, stock_note);
        // Computed from the same stored lines as the issue, so the reversal carries the same
        // amount with the two accounts swapped.
        double material = consumption_cost(lines);
        ProductionAccounts accounts = resolve_production_accounts(db);
        if (material > 0 && accounts.raw_materials && accounts.work_in_process)
            post_production_entry(db, order,
                                  {{accounts.raw_materials, material, 0, "Reverse raw issue " + order.number},
                                   {accounts.work_in_process, 0, material, "Reverse WIP issue " + order.number}},
                                  "production_cancel", "عكس صرف مواد خام لأمر " + order.number, user_id);
    }
    // Status and joined notes go in one update, inside the same transaction as the reversal.
    connection.execute("UPDATE production_orders SET status = 'cancelled', notes = ? WHERE id = ?",
                       Json::array({joined_notes(order.notes, notes), order_id}));
    commit_money_document(db, transaction, "production_cancel", "production_cancel");
    audit_production(db, user_id, "PRODUCTION_CANCEL", order_id, "إلغاء أمر الإنتاج " + order.number);
    return order_id;
}

// Runs the stages one after another and stops at the status asked for. A failing stage leaves the
// order at the last one that was saved: if the issue runs into a missing product, the order
// remains released.
int64_t add_production_order(Database& db, ProductionDraft draft, bool update_cost_price) {
    std::string status = ascii_lower(trim_text(draft.status));
    if (status.empty()) status = "completed";
    // Checked before the draft is created, so an unsupported status, cancelled included, leaves no
    // order behind.
    if (status != "completed" && status != "draft" && status != "materials_issued" && status != "released")
        throw UserError("invalid_status", "حالة أمر الإنتاج غير مدعومة: " + draft.status,
                        "Unsupported production order status: " + draft.status);
    // The order starts as a draft whatever was requested, because the stages themselves move the
    // stock and post the entries that a later status implies.
    draft.status = "draft";
    int64_t order_id = create_production_order_draft(db, draft);
    if (status == "draft") return order_id;
    release_production_order(db, order_id, draft.user_id);
    if (status == "released") return order_id;
    issue_production_materials(db, order_id, draft.user_id);
    if (status == "materials_issued") return order_id;
    // auto_issue is false because the materials were issued just above; if that no longer holds,
    // the completion refuses instead of issuing again.
    return complete_production_order(db, order_id, draft.user_id, update_cost_price, false);
}

}  // namespace orvessa
