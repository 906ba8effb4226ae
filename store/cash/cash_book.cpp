// The cash book and the cost of goods sold by invoice lines.
#include "store/cash/cash_book.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

double book_balance(Connection& connection) {
    auto sum = connection.scalar(
        "SELECT COALESCE(SUM(CASE WHEN transaction_type = 'in' THEN amount ELSE -amount END), 0) FROM cash_transactions",
        Json::array());
    return sum ? sum->get<double>() : 0.0;
}

}  // namespace

int64_t add_cash_transaction(Database& db, const CashBookRow& row) {
    if (!std::isfinite(row.amount) || row.amount <= 0)
        throw UserError("invalid_amount", "يرجى إدخال مبلغ صحيح", "Please enter a valid amount");
    Connection& connection = db.get_connection();
    // The balance is read under the write lock, so two writers never compute the same balance_after.
    WriteTransaction transaction(connection);
    double after = book_balance(connection) + (row.transaction_type == "in" ? row.amount : -row.amount);
    connection.execute(
        "INSERT INTO cash_transactions (transaction_type, amount, description, reference_type, reference_id, user_id, "
        "branch_id, balance_after, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        Json::array({row.transaction_type, row.amount, opt_json(row.description), opt_json(row.reference_type),
                     opt_json(row.reference_id), opt_json(row.user_id), opt_json(row.branch_id), round_money(after),
                     utc_timestamp()}));
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

Json get_cash_transactions(Database& db, const std::optional<std::string>& start_date,
                           const std::optional<std::string>& end_date) {
    std::string sql = "SELECT * FROM cash_transactions WHERE 1 = 1";
    Json params = Json::array();
    if (start_date && !start_date->empty()) {
        sql += " AND date(created_at, 'localtime') >= ?";
        params.push_back(start_date->substr(0, 10));
    }
    if (end_date && !end_date->empty()) {
        sql += " AND date(created_at, 'localtime') <= ?";
        params.push_back(end_date->substr(0, 10));
    }
    return db.get_connection().query(sql + " ORDER BY created_at DESC, id DESC", params);
}

double get_cash_balance(Database& db) { return round_money(book_balance(db.get_connection())); }

double get_cogs_distributed(Database& db, const std::string& start_date, const std::string& end_date) {
    auto sum = db.get_connection().scalar(
        "SELECT COALESCE(SUM(ii.quantity * COALESCE(ii.cost_price, 0)), 0) FROM invoice_items ii "
        "JOIN invoices i ON i.id = ii.invoice_id WHERE i.status = 'completed' "
        "AND date(i.created_at, 'localtime') BETWEEN ? AND ?",
        Json::array({start_date.substr(0, 10), end_date.substr(0, 10)}));
    return sum ? round_cost(sum->get<double>()) : 0.0;
}

}  // namespace orvessa
