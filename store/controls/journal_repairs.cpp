// Repair operations: post the entries old documents lack, and move negative amounts to the other side.
#include "store/controls/journal_repairs.hpp"

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/controls/audit_snapshot.hpp"
#include "store/core/row_values.hpp"
#include "store/accounting/posting_rules.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

// Posts one rebuilt entry per document lacking one; returns how many were posted.
int backfill(Database& db, const std::string& sql, const char* reference_type, const char* error_prefix,
             const std::function<std::vector<JournalLine>(const Json&)>& build,
             const std::function<std::string(const Json&)>& describe, std::optional<int64_t> user_id, Json& errors) {
    int fixed = 0;
    // The whole list is read before anything is posted, so new entries cannot disturb the
    // selection, which itself depends on which entries exist.
    Json documents = db.get_connection().query(sql, nullptr);
    for (const Json& document : documents) {
        int64_t id = document["id"].get<int64_t>();
        // The try is inside the loop, so one failure costs one document: for id 17 of the invoice
        // run the error begins "invoice:17 => " and the next document follows.
        try {
            std::vector<JournalLine> lines = build(document);
            // A document that yields no lines is neither counted nor reported. It still has no
            // entry, so the next run selects it again.
            if (lines.empty()) continue;
            std::string created_at = json_text(column_value(document, "created_at"));
            JournalEntryRequest request;
            request.entry_date = local_business_date(created_at);  // the day the live path posts on
            request.description = describe(document);
            request.lines = std::move(lines);
            // The user running the repair takes precedence; the document's own user is only the
            // substitute.
            request.user_id = user_id ? user_id : json_id(column_value(document, "user_id"));
            request.branch_id = json_id(column_value(document, "branch_id"));
            // This pair is what the selecting queries look for. Once it is stored the document no
            // longer qualifies, which keeps a second run from posting it twice.
            request.reference_type = reference_type;
            request.reference_id = id;
            // The entry carries the document's own past date, so the fiscal check is switched off
            // for it.
            request.skip_fiscal_validation = true;
            create_journal_entry(db, request);
            ++fixed;
        } catch (const std::exception& error) {
            errors.push_back(std::string(error_prefix) + std::to_string(id) + " => " + error.what());
        }
    }
    return fixed;
}

// The cost comes from the invoice line, not from the product's present cost. The left join keeps
// lines whose product no longer exists; they count as goods, not as a service.
std::vector<SaleItem> invoice_items(Database& db, int64_t invoice_id) {
    std::vector<SaleItem> items;
    Statement statement = db.get_connection().cached(
        "SELECT ii.quantity, COALESCE(ii.cost_price, 0), COALESCE(p.is_service, 0) FROM invoice_items ii "
        "LEFT JOIN products p ON p.id = ii.product_id WHERE ii.invoice_id = ? ORDER BY ii.id");
    statement.bind_int(1, invoice_id);
    while (statement.step())
        items.push_back({statement.get_double(0), statement.get_double(1), statement.get_int(2) == 1});
    return items;
}

// Unlike invoice items, these carry no cost: the builder gets only the product and the quantity.
std::vector<ReturnItem> return_items(Database& db, int64_t return_id) {
    std::vector<ReturnItem> items;
    Statement statement =
        db.get_connection().cached("SELECT product_id, quantity FROM return_items WHERE return_id = ? ORDER BY id");
    statement.bind_int(1, return_id);
    while (statement.step()) items.push_back({statement.get_int(0), statement.get_double(1)});
    return items;
}

}  // namespace

Json backfill_missing_journal_entries(Database& db, std::optional<int64_t> user_id) {
    // Both runs append to this one list, and the "invoice:" and "return:" prefixes tell their
    // failures apart.
    Json errors = Json::array();
    int invoices = backfill(
        db,
        "SELECT * FROM invoices i WHERE i.is_posted = 1 AND NOT EXISTS (SELECT 1 FROM journal_entries j "
        "WHERE j.reference_type = 'invoice' AND j.reference_id = i.id) ORDER BY i.id",
        "invoice", "invoice:",
        [&](const Json& row) {
            return build_invoice_journal_lines(db, sale_document_from_row(row), invoice_items(db, row["id"]));
        },
        [](const Json& row) { return "Backfill - قيد فاتورة " + json_text(row["invoice_number"]); }, user_id, errors);
    // The tax rate belongs to the original invoice, so it is joined in under its own name. A
    // return without an invoice stays in the list with rate 0.
    int returns = backfill(
        db,
        "SELECT r.*, COALESCE(i.tax_rate, 0) AS invoice_tax_rate FROM returns r LEFT JOIN invoices i "
        "ON i.id = r.invoice_id WHERE NOT EXISTS (SELECT 1 FROM journal_entries j WHERE j.reference_type = 'return' "
        "AND j.reference_id = r.id) ORDER BY r.id",
        "return", "return:",
        [&](const Json& row) {
            return build_return_journal_lines(db, return_document_from_row(row, json_number(row["invoice_tax_rate"])),
                                              return_items(db, row["id"]));
        },
        [](const Json& row) { return "Backfill - قيد مرتجع " + json_text(row["return_number"]); }, user_id, errors);
    return {{"invoices_fixed", invoices}, {"returns_fixed", returns}, {"errors", errors}};
}

Json backfill_missing_purchase_journal_entries(Database& db, std::optional<int64_t> user_id) {
    Json errors = Json::array();
    // The status is compared in lower case, so "Completed" qualifies as well; a null status does
    // not.
    int purchases = backfill(
        db,
        "SELECT * FROM purchases p WHERE LOWER(p.status) = 'completed' AND NOT EXISTS (SELECT 1 FROM journal_entries j "
        "WHERE j.reference_type = 'purchase' AND j.reference_id = p.id) ORDER BY p.id",
        "purchase", "purchase:",
        [&](const Json& row) { return build_purchase_journal_lines(db, purchase_document_from_row(row)); },
        [](const Json& row) { return "Backfill - قيد مشتريات " + json_text(row["purchase_number"]); }, user_id,
        errors);
    return {{"purchases_fixed", purchases}, {"errors", errors}};
}

Json normalize_negative_journal_lines(Database& db) {
    Connection& connection = db.get_connection();
    int fixed = 0;
    {
        // The enclosing block ends this transaction before the balances are rebuilt below.
        WriteTransaction transaction(connection);
        // SQLite refuses the statement if the named index is missing, so this repair depends on
        // that index. The rows are read in full before the updates begin to change the very
        // columns the condition tests.
        Json lines = connection.query(
            "SELECT id, COALESCE(debit, 0) AS debit, COALESCE(credit, 0) AS credit FROM journal_entry_lines "
            "INDEXED BY idx_journal_lines_negative WHERE debit < 0 OR credit < 0",
            nullptr);
        Statement update = connection.cached("UPDATE journal_entry_lines SET debit = ?, credit = ? WHERE id = ?");
        for (const Json& line : lines) {
            double debit = line["debit"].get<double>();
            double credit = line["credit"].get<double>();
            // With both sides negative only the net survives, on one side: debit -30 and credit
            // -50 net to 20 and become debit 20, credit 0, while -50 and -30 become credit 20.
            if (debit < 0 && credit < 0) {
                double net = debit - credit;
                debit = net >= 0 ? net : 0;
                credit = net >= 0 ? 0 : -net;
            } else if (debit < 0) {
                // Debit -40 with credit 10 becomes debit 0 with credit 50; the net is -50 before
                // and after, so the balance of the entry does not move.
                credit += std::fabs(debit);
                debit = 0;
            } else {
                // The mirror case: debit 5 with credit -25 becomes debit 30 with credit 0.
                debit += std::fabs(credit);
                credit = 0;
            }
            // Neither side is negative by now, so a repeated run no longer selects the line. A
            // side that was null is stored as a number, because the query read it as 0.
            update.bind_double(1, round_cost(debit)).bind_double(2, round_cost(credit));
            update.bind_int(3, line["id"].get<int64_t>());
            update.run();
            ++fixed;
        }
        transaction.commit();
    }
    if (fixed > 0) rebuild_accounts_current_balance(db);
    return {{"fixed_negative_lines", fixed}};
}

}  // namespace orvessa
