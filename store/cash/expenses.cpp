// Expenses: one transaction writes the expense, takes the cash out of the drawer and posts the entry.
#include "store/cash/expenses.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "store/access/audit.hpp"
#include "store/accounting/account_mappings.hpp"
#include "store/cash/drawer_transactions.hpp"
#include "store/accounting/journal.hpp"
#include "store/core/row_values.hpp"
#include "store/controls/live_audit.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

void post_expense_entry(Database& db, const ExpenseRequest& request, int64_t expense_id, const std::string& written_at) {
    const std::string& text = request.description.empty() ? request.category : request.description;
    double base = request.amount * request.exchange_rate;
    std::optional<int64_t> expense_account = get_mapping_account_id(db, "expense_" + request.category);
    if (!expense_account) expense_account = get_mapping_account_id(db, "pos_expenses");
    JournalEntryRequest entry;
    // The local business day: an expense paid after midnight UTC but before local midnight belongs to today.
    entry.entry_date = local_business_date(written_at);
    entry.description = "قيد مصروف - " + text;
    // An unmapped account leaves its line out; the engine then refuses the entry as unbalanced.
    entry.lines = {{expense_account, base, 0, "مصروف: " + text},
                   {get_mapping_account_id(db, "pos_cash"), 0, base, "صرف مصروف: " + text}};
    entry.user_id = request.user_id;
    entry.branch_id = request.branch_id;
    entry.reference_type = "expense";
    if (request.project_id) entry.lines[0].project_id = request.project_id;
    entry.reference_id = expense_id;
    create_journal_entry(db, entry);
}

}  // namespace

int64_t create_expense(Database& db, const ExpenseRequest& given) {
    ExpenseRequest request = given;
    request.category = trim_text(request.category);
    if (request.category.empty())
        throw UserError("expense_category_required", "يرجى إدخال فئة المصروف", "Please enter the expense category");
    if (!std::isfinite(request.amount) || request.amount <= 0)
        throw UserError("invalid_amount", "يرجى إدخال مبلغ صحيح", "Please enter a valid amount");
    if (request.currency_code.empty()) request.currency_code = "ILS";
    if (!(request.exchange_rate > 0)) request.exchange_rate = 1.0;
    enforce_accounting_guard(db, "تسجيل مصروف");

    Connection& connection = db.get_connection();
    int64_t expense_id = 0;
    {
        WriteTransaction transaction(connection, Durability::Full);
        std::string written_at = utc_timestamp();
        connection.execute(
            "INSERT INTO expenses (category, amount, description, user_id, branch_id, currency_code, exchange_rate, "
            "expense_date, project_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            Json::array({request.category, request.amount, request.description, opt_json(request.user_id),
                         opt_json(request.branch_id), request.currency_code, request.exchange_rate, written_at,
                         opt_json(request.project_id)}));
        expense_id = connection.last_insert_rowid();
        add_drawer_transaction(db, {.user_id = request.user_id,
                                    .branch_id = request.branch_id,
                                    .type = "expense",
                                    .amount = -request.amount,
                                    .reference_type = std::string("expense"),
                                    .reference_id = expense_id,
                                    .notes = "مصروف (" + request.category + "): " + request.description,
                                    .currency_code = request.currency_code,
                                    .exchange_rate = request.exchange_rate});
        post_expense_entry(db, request, expense_id, written_at);
        commit_money_document(db, transaction, "expense:" + std::to_string(expense_id), "expense");
    }
    if (request.user_id)
        log_audit(db, request.user_id, "CREATE", "expenses", expense_id, nullptr,
                  {{"category", request.category}, {"amount", request.amount}}, "تسجيل مصروف: " + request.category);
    return expense_id;
}

}  // namespace orvessa
