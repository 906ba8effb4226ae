// Shifts: a cashier's working period, opened with a float and closed against the counted cash.
#include "store/cash/shifts.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "store/cash/drawer_transactions.hpp"
#include "store/core/row_values.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

// The base-currency value of a movement; a missing or non-positive rate counts as 1.
constexpr const char* kBaseAmount =
    "amount * (CASE WHEN exchange_rate IS NULL OR exchange_rate <= 0 THEN 1.0 ELSE exchange_rate END)";

void require_amount(double amount) {
    if (!std::isfinite(amount) || amount < 0)
        throw UserError("invalid_amount", "إدخال غير صحيح", "Invalid input");
}

}  // namespace

Json get_drawer_transactions(Database& db, const std::optional<std::string>& start_date,
                             const std::optional<std::string>& end_date) {
    std::string sql = "SELECT * FROM drawer_transactions WHERE 1 = 1";
    Json params = Json::array();
    if (start_date && !start_date->empty()) {
        sql += " AND created_at >= ?";
        params.push_back(start_date->substr(0, 10) + " 00:00:00");
    }
    if (end_date && !end_date->empty()) {
        sql += " AND created_at <= ?";
        params.push_back(end_date->substr(0, 10) + " 23:59:59");
    }
    return db.get_connection().query(sql + " ORDER BY created_at DESC, id DESC", params);
}

double get_drawer_balance(Database& db) {
    auto sum = db.get_connection().scalar(std::string("SELECT COALESCE(SUM(") + kBaseAmount + "), 0) FROM drawer_transactions",
                                          Json::array());
    return round_money(sum ? sum->get<double>() : 0.0);
}

Json get_active_shift(Database& db, std::optional<int64_t> user_id) {
    std::optional<int64_t> id = active_shift_id(db, user_id);
    if (!id) return nullptr;
    return db.get_connection().query_one("SELECT * FROM shifts WHERE id = ?", Json::array({*id})).value_or(Json());
}

int64_t open_shift(Database& db, int64_t user_id, std::optional<int64_t> branch_id, double opening_cash) {
    require_amount(opening_cash);
    Connection& connection = db.get_connection();
    // The shift and its float are one fact: both are kept or neither.
    WriteTransaction transaction(connection, Durability::Full);
    connection.execute(
        "INSERT INTO shifts (user_id, branch_id, opening_cash, status, opened_at) VALUES (?, ?, ?, 'open', ?)",
        Json::array({user_id, opt_json(branch_id), round_money(opening_cash), utc_timestamp()}));
    int64_t shift_id = connection.last_insert_rowid();
    add_drawer_transaction(db, {.user_id = user_id,
                                .branch_id = branch_id,
                                .type = "opening_balance",
                                .amount = round_money(opening_cash),
                                .reference_type = std::string("shift"),
                                .reference_id = shift_id,
                                .notes = std::string("افتتاح وردية")});
    transaction.commit();
    return shift_id;
}

double shift_expected_cash(Database& db, int64_t shift_id) {
    auto sum = db.get_connection().scalar(
        std::string("SELECT COALESCE(SUM(") + kBaseAmount + "), 0) FROM drawer_transactions WHERE shift_id = ?",
        Json::array({shift_id}));
    return round_money(sum ? sum->get<double>() : 0.0);
}

ShiftClosing close_shift(Database& db, int64_t shift_id, double final_cash, const std::optional<std::string>& notes) {
    require_amount(final_cash);
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection, Durability::Full);
    auto shift = connection.query_one("SELECT status FROM shifts WHERE id = ?", Json::array({shift_id}));
    if (!shift) throw UserError("shift_not_found", "الوردية غير موجودة", "The shift does not exist");
    if ((*shift)["status"] != "open")
        throw UserError("shift_closed", "الوردية مغلقة بالفعل", "The shift is already closed");
    Json totals = *connection.query_one(
        std::string("SELECT COALESCE(SUM(CASE WHEN type = 'sale' THEN ") + kBaseAmount + " END), 0) AS sales, "
        "ABS(COALESCE(SUM(CASE WHEN type = 'return' THEN " + kBaseAmount + " END), 0)) AS returns "
        "FROM drawer_transactions WHERE shift_id = ?",
        Json::array({shift_id}));
    ShiftClosing closing;
    closing.expected_cash = shift_expected_cash(db, shift_id);
    closing.counted_cash = round_money(final_cash);
    closing.difference = round_money(closing.counted_cash - closing.expected_cash);
    closing.total_sales = round_money(totals["sales"].get<double>());
    closing.total_returns = round_money(totals["returns"].get<double>());
    connection.execute(
        "UPDATE shifts SET total_sales = ?, total_returns = ?, closing_cash = ?, expected_cash = ?, "
        "cash_difference = ?, status = 'closed', closed_at = ?, notes = ? WHERE id = ?",
        Json::array({closing.total_sales, closing.total_returns, closing.counted_cash, closing.expected_cash,
                     closing.difference, utc_timestamp(), opt_json(notes), shift_id}));
    transaction.commit();
    return closing;
}

}  // namespace orvessa
