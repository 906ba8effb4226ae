// Bank accounts and their movements; the balance is kept as opening + movements, rounded to cents.
#include "store/banking/bank_accounts.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

const char* const kKinds[] = {"current", "savings", "checks_collection", "issued_checks_clearing"};
const char* const kMovementTypes[] = {"deposit", "withdrawal", "transfer_in", "transfer_out",
                                      "check_in", "check_out", "fee"};

template <typename List>
bool listed(const List& list, const std::string& value) {
    for (const char* item : list)
        if (value == item) return true;
    return false;
}

void validate(Connection& connection, const BankAccountFields& fields) {
    if (trim_text(fields.account_name).empty())
        throw UserError("bank_account_name_required", "اسم الحساب البنكي مطلوب", "Bank account name is required");
    if (!fields.linked_account_id ||
        !connection.scalar("SELECT 1 FROM accounts WHERE id = ?", Json::array({*fields.linked_account_id})))
        throw UserError("bank_linked_account_required", "يجب ربط الحساب البنكي بحساب في دليل الحسابات",
                        "The bank account must be linked to a ledger account");
    if (!listed(kKinds, fields.account_kind))
        throw UserError("bank_account_kind_invalid", "نوع الحساب البنكي غير معروف", "Unknown bank account kind");
    require_finite_number(fields.opening_balance);
}

Json field_values(const BankAccountFields& f) {
    return Json::array({trim_text(f.account_name), opt_json(f.account_no), opt_json(f.iban), opt_json(f.swift_code),
                        f.account_kind, f.currency_code.empty() ? "ILS" : f.currency_code, *f.linked_account_id,
                        round_money(f.opening_balance), opt_json(f.notes), f.is_active ? 1 : 0});
}

}  // namespace

bool bank_movement_raises(const std::string& tx_type) {
    return tx_type == "deposit" || tx_type == "transfer_in" || tx_type == "check_in";
}

int64_t add_bank_account(Database& db, const BankAccountFields& fields) {
    Connection& connection = db.get_connection();
    validate(connection, fields);
    WriteTransaction transaction(connection);
    Json values = field_values(fields);
    values.push_back(round_money(fields.opening_balance));
    connection.execute(
        "INSERT INTO bank_accounts (account_name, account_no, iban, swift_code, account_kind, currency_code, "
        "linked_account_id, opening_balance, notes, is_active, current_balance) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        values);
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

bool update_bank_account(Database& db, int64_t bank_account_id, const BankAccountFields& fields,
                         std::optional<double> current_balance) {
    Connection& connection = db.get_connection();
    validate(connection, fields);
    if (current_balance) require_finite_number(*current_balance);
    WriteTransaction transaction(connection);
    Json values = field_values(fields);
    values.push_back(bank_account_id);
    int64_t changed = connection.execute(
        "UPDATE bank_accounts SET account_name = ?, account_no = ?, iban = ?, swift_code = ?, account_kind = ?, "
        "currency_code = ?, linked_account_id = ?, opening_balance = ?, notes = ?, is_active = ? WHERE id = ?",
        values);
    if (current_balance) {
        connection.execute("UPDATE bank_accounts SET current_balance = ? WHERE id = ?",
                           Json::array({round_money(*current_balance), bank_account_id}));
    } else {
        // The movements stay what they were: a new opening balance shifts the balance, it does not replace it.
        connection.execute(
            "UPDATE bank_accounts SET current_balance = ROUND(opening_balance + COALESCE((SELECT TOTAL(CASE WHEN "
            "t.tx_type IN ('deposit', 'transfer_in', 'check_in') THEN t.amount ELSE -t.amount END) FROM "
            "bank_transactions t WHERE t.bank_account_id = bank_accounts.id), 0), 2) WHERE id = ?",
            Json::array({bank_account_id}));
    }
    transaction.commit();
    return changed > 0;
}

Json get_bank_accounts(Database& db, bool active_only) {
    std::string sql =
        "SELECT b.*, a.code AS linked_account_code, a.name AS linked_account_name FROM bank_accounts b "
        "LEFT JOIN accounts a ON a.id = b.linked_account_id";
    if (active_only) sql += " WHERE COALESCE(b.is_active, 1) = 1";
    sql += " ORDER BY b.account_name, b.id";
    return db.get_connection().query(sql, Json::array());
}

int64_t add_bank_transaction(Database& db, const BankMovement& movement) {
    require_finite_number(movement.amount);
    double amount = round_money(std::fabs(movement.amount));
    if (amount <= 0)
        throw UserError("bank_amount_zero", "مبلغ الحركة البنكية يجب أن يكون أكبر من صفر",
                        "Bank transaction amount must be greater than zero");
    if (!listed(kMovementTypes, movement.tx_type))
        throw UserError("bank_movement_type_invalid", "نوع الحركة البنكية غير معروف", "Unknown bank transaction type");
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection, Durability::Full);
    if (!connection.scalar("SELECT 1 FROM bank_accounts WHERE id = ?", Json::array({movement.bank_account_id})))
        throw UserError("bank_account_not_found", "الحساب البنكي غير موجود", "Bank account not found");
    connection.execute(
        "INSERT INTO bank_transactions (bank_account_id, tx_date, tx_type, amount, reference_type, reference_id, "
        "journal_entry_id, user_id, branch_id, currency_code, exchange_rate, notes, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        Json::array({movement.bank_account_id, movement.tx_date.empty() ? today() : movement.tx_date,
                     movement.tx_type, amount, opt_json(movement.reference_type), opt_json(movement.reference_id),
                     opt_json(movement.journal_entry_id), opt_json(movement.user_id), opt_json(movement.branch_id),
                     movement.currency_code.empty() ? "ILS" : movement.currency_code,
                     movement.exchange_rate > 0 ? movement.exchange_rate : 1.0, opt_json(movement.notes),
                     utc_timestamp()}));
    int64_t id = connection.last_insert_rowid();
    connection.execute(
        "UPDATE bank_accounts SET current_balance = ROUND(COALESCE(current_balance, 0) + ?, 2) WHERE id = ?",
        Json::array({bank_movement_raises(movement.tx_type) ? amount : -amount, movement.bank_account_id}));
    transaction.commit();
    db.invalidate_reporting_caches();
    return id;
}

Json get_bank_transactions(Database& db, std::optional<int64_t> bank_account_id,
                           const std::optional<std::string>& date_from, const std::optional<std::string>& date_to,
                           int64_t limit) {
    std::string sql =
        "SELECT t.*, b.account_name, b.account_no, b.currency_code AS bank_currency_code FROM bank_transactions t "
        "JOIN bank_accounts b ON b.id = t.bank_account_id WHERE 1 = 1";
    Json params = Json::array();
    if (bank_account_id) sql += " AND t.bank_account_id = ?", params.push_back(*bank_account_id);
    if (date_from && !date_from->empty()) sql += " AND t.tx_date >= ?", params.push_back(*date_from);
    if (date_to && !date_to->empty()) sql += " AND t.tx_date <= ?", params.push_back(*date_to);
    sql += " ORDER BY t.tx_date DESC, t.id DESC LIMIT ?";
    params.push_back(std::max<int64_t>(1, limit));
    return db.get_connection().query(sql, params);
}

}  // namespace orvessa
