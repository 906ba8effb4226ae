// Clearing and returning checks: each turns into one journal entry and, for a returned check, the party's
// debt put back, all in one transaction with the check's new status.
#include "store/banking/check_portfolio.hpp"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <nlohmann/json.hpp>
#include <vector>

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/journal.hpp"
#include "store/core/row_values.hpp"
#include "store/accounting/suspense_account.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/parties/party_ledger.hpp"

namespace orvessa {


namespace {

using AccountId = std::optional<int64_t>;

struct CheckRow {
    int64_t id = 0;
    std::string number;
    std::string type;
    double amount = 0;  // face amount, in the check's currency
    std::string currency_code;
    double exchange_rate = 1.0;
    AccountId customer_id;
    AccountId invoice_id;
    AccountId purchase_id;

    bool incoming() const { return type != "outgoing"; }
    // The ledger figure: what the collection or the purchase booked for this check.
    double booked_amount() const { return round_money(amount * exchange_rate); }
    // An incoming check written on the screen with no party and no document was never booked to notes receivable.
    bool booked() const { return !incoming() || customer_id || invoice_id || purchase_id; }
};

std::optional<CheckRow> pending_check(Connection& connection, int64_t check_id) {
    auto row = connection.query_one("SELECT * FROM checks WHERE id = ? AND status = 'pending'", Json::array({check_id}));
    if (!row) return std::nullopt;
    CheckRow check;
    check.id = check_id;
    check.number = json_text((*row)["check_number"]);
    check.type = json_text((*row)["type"]);
    check.amount = std::fabs(json_number((*row)["amount"]));
    check.currency_code = json_text((*row)["currency_code"]);
    if (check.currency_code.empty()) check.currency_code = "ILS";
    double rate = json_number((*row)["exchange_rate"]);
    check.exchange_rate = rate > 0 ? rate : 1.0;
    check.customer_id = json_id((*row)["customer_id"]);
    check.invoice_id = json_id((*row)["invoice_id"]);
    check.purchase_id = json_id((*row)["purchase_id"]);
    return check;
}

AccountId mapped(Database& db, const char* key) { return get_mapping_account_id(db, key); }

// Debit and credit lines for `amount`, or nothing when either account is missing.
std::vector<JournalLine> pair_of_lines(AccountId debit, AccountId credit, double amount, std::string debit_text,
                                       std::string credit_text) {
    if (!debit || !credit || amount <= 0) return {};
    return {JournalLine{debit, amount, 0, std::move(debit_text)}, JournalLine{credit, 0, amount, std::move(credit_text)}};
}

std::vector<JournalLine> clearing_lines(Database& db, const CheckRow& check) {
    const std::string& n = check.number;
    double amount = check.booked_amount();
    if (!check.incoming())
        return pair_of_lines(mapped(db, "purchase_checks"), mapped(db, "pos_bank"), amount, "إقفال ورقة دفع رقم " + n,
                             "صرف شيك صادر من البنك رقم " + n);
    if (check.booked())
        return pair_of_lines(mapped(db, "pos_cash"), mapped(db, "pos_checks"), amount, "صرف شيك وارد رقم " + n,
                             "إقفال ورقة قبض رقم " + n);
    // No customer owes it, so the receivables control account is left alone: the counter is the suspense account.
    return pair_of_lines(mapped(db, "pos_cash"), suspense_account_id(db), amount, "تحصيل شيك وارد مباشر رقم " + n,
                         "مقابل تحصيل شيك يدوي رقم " + n);
}

std::vector<JournalLine> return_lines(Database& db, const CheckRow& check) {
    const std::string& n = check.number;
    double amount = check.booked_amount();
    if (!check.incoming())
        return pair_of_lines(mapped(db, "purchase_checks"), mapped(db, "purchase_accounts_payable"), amount,
                             "إلغاء ورقة دفع رقم " + n, "إعادة مديونية مورد - مرتجع شيك رقم " + n);
    return pair_of_lines(mapped(db, "pos_credit"), mapped(db, "pos_checks"), amount, "إرجاع شيك وارد رقم " + n,
                         "إلغاء ورقة قبض رقم " + n);
}

PostedEntry post_check_entry(Database& db, const CheckRow& check, std::vector<JournalLine> lines,
                             const std::string& description, AccountId user_id, AccountId branch_id) {
    JournalEntryRequest request;
    request.entry_date = today();
    request.description = description + check.number;
    request.lines = std::move(lines);
    request.user_id = user_id;
    request.branch_id = branch_id;
    request.reference_type = "check";
    request.reference_id = check.id;
    return create_journal_entry(db, request);
}

void set_status(Connection& connection, int64_t check_id, const std::string& status, AccountId entry_id) {
    connection.execute(
        "UPDATE checks SET status = ?, cleared_at = ?, journal_entry_id = COALESCE(?, journal_entry_id) WHERE id = ?",
        Json::array({status, status == "cleared" ? Json(local_timestamp()) : Json(nullptr), opt_json(entry_id), check_id}));
}

AccountId owner_of(Connection& connection, const char* sql, AccountId document_id) {
    if (!document_id) return std::nullopt;
    auto value = connection.scalar(sql, Json::array({*document_id}));
    return value ? json_id(*value) : std::nullopt;
}

// The debt the check was meant to settle comes back, in the check's own currency and rate, so the party's
// balance and the control account move by the same figure.
void charge_back_party(Database& db, const CheckRow& check, AccountId user_id) {
    Connection& connection = db.get_connection();
    PartyTransaction debt;
    debt.transaction_type = "debit";
    debt.amount = check.amount;
    debt.reference_type = "check";
    debt.reference_id = check.id;
    debt.user_id = opt_json(user_id);
    debt.currency_code = check.currency_code;
    debt.exchange_rate = check.exchange_rate;
    if (check.incoming()) {
        AccountId customer = check.customer_id ? check.customer_id
                                               : owner_of(connection, "SELECT customer_id FROM invoices WHERE id = ?",
                                                          check.invoice_id);
        if (!customer) return;
        debt.party_id = *customer;
        debt.notes = "إعادة تحميل ذمة العميل بسبب ارتجاع شيك رقم " + check.number;
        add_customer_transaction(db, debt);
    } else {
        AccountId supplier = owner_of(connection, "SELECT supplier_id FROM purchases WHERE id = ?", check.purchase_id);
        if (!supplier) return;
        debt.party_id = *supplier;
        debt.notes = "إعادة مديونية المورد بسبب ارتجاع شيك رقم " + check.number;
        add_supplier_transaction(db, debt);
    }
}

}  // namespace

Json get_checks(Database& db, const CheckFilter& filter) {
    std::string sql = "SELECT * FROM checks WHERE 1 = 1";
    Json params = Json::array();
    auto bound = [&](const std::optional<std::string>& value, const char* condition) {
        if (!value || value->empty()) return;
        sql += condition;
        params.push_back(*value);
    };
    bound(filter.type, " AND type = ?");
    bound(filter.status, " AND status = ?");
    bound(filter.start_date, " AND due_date >= ?");
    bound(filter.end_date, " AND due_date <= ?");
    sql += " ORDER BY due_date, id";
    return db.get_connection().query(sql, params);
}

bool update_check_status(Database& db, int64_t check_id, const std::string& status, AccountId journal_entry_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    set_status(connection, check_id, status, journal_entry_id);
    bool changed = connection.changes() > 0;
    transaction.commit();
    return changed;
}

bool apply_check_clearing(Database& db, int64_t check_id, AccountId user_id, AccountId branch_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection, Durability::Full);
    std::optional<CheckRow> check = pending_check(connection, check_id);
    if (!check) return false;
    std::vector<JournalLine> lines = clearing_lines(db, *check);
    if (lines.empty()) return false;
    PostedEntry entry = post_check_entry(db, *check, std::move(lines), "مقاصة شيك رقم ", user_id, branch_id);
    set_status(connection, check_id, "cleared", entry.id);
    transaction.commit();
    db.invalidate_reporting_caches();
    return true;
}

bool apply_check_return(Database& db, int64_t check_id, AccountId user_id, AccountId branch_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection, Durability::Full);
    std::optional<CheckRow> check = pending_check(connection, check_id);
    if (!check) return false;
    AccountId entry_id;
    // A check that was never booked leaves the books untouched when it bounces; it is only marked.
    if (check->booked()) {
        std::vector<JournalLine> lines = return_lines(db, *check);
        if (lines.empty()) return false;
        entry_id = post_check_entry(db, *check, std::move(lines), "إرجاع شيك رقم ", user_id, branch_id).id;
        charge_back_party(db, *check, user_id);
    }
    set_status(connection, check_id, "returned", entry_id);
    transaction.commit();
    db.invalidate_reporting_caches();
    return true;
}

Json get_upcoming_checks(Database& db, int days_ahead, bool only_pending) {
    int days = std::clamp(days_ahead, 0, 30);
    std::string due = format_utc(clock().now() + std::chrono::hours(24 * days), "%Y-%m-%d");
    std::string sql =
        "SELECT ch.*, COALESCE(NULLIF(ch.drawer_name, ''), NULLIF(ch.payee_name, ''), NULLIF(cu.name, ''), '-') "
        "AS party_name, cu.name AS customer_name, COALESCE(NULLIF(cu.phone, ''), '-') AS customer_phone, "
        "inv.invoice_number AS invoice_number FROM checks ch "
        "LEFT JOIN invoices inv ON inv.id = ch.invoice_id "
        "LEFT JOIN customers cu ON cu.id = COALESCE(ch.customer_id, inv.customer_id) "
        "WHERE ch.due_date = ?";
    if (only_pending) sql += " AND ch.status = 'pending'";
    sql += " ORDER BY ch.due_date, ch.id";
    return db.get_connection().query(sql, Json::array({due}));
}

bool mark_check_reminder_sent(Database& db, int64_t check_id, const std::optional<std::string>& on_date) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    connection.execute("UPDATE checks SET reminder_sent_on = ? WHERE id = ?",
                       Json::array({on_date && !on_date->empty() ? *on_date : today(), check_id}));
    bool changed = connection.changes() > 0;
    transaction.commit();
    return changed;
}

}  // namespace orvessa
