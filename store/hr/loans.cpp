#include "store/hr/loans.hpp"

#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/hr/employees.hpp"

namespace orvessa::hr {

Json get_employee_loans(Database& db, std::optional<int64_t> employee_id, const std::optional<std::string>& status) {
    std::string sql =
        "SELECT l.*, e.name AS employee_name FROM hr_loans l JOIN hr_employees e ON e.id = l.employee_id WHERE 1 = 1";
    Json params = Json::array();
    if (employee_id) {
        sql += " AND l.employee_id = ?";
        params.push_back(*employee_id);
    }
    if (status) {
        sql += " AND l.status = ?";
        params.push_back(*status);
    }
    sql += " ORDER BY l.date DESC, l.id DESC";
    return db.get_connection().query(sql, params);
}

int64_t add_loan(Database& db, int64_t employee_id, double amount, const std::string& date,
                 const std::optional<std::string>& notes) {
    if (!(amount > 0))
        throw UserError("invalid_amount", "يجب أن يكون مبلغ السلفة أكبر من صفر", "The loan amount must be above zero");
    std::string day = trim_text(date).empty() ? today() : trim_text(date);
    if (!is_calendar_date(day)) throw UserError("invalid_date", "التاريخ غير صالح", "The date is not valid");
    require_employee(db, employee_id);
    Connection& conn = db.get_connection();
    WriteTransaction tx(conn);
    conn.execute("INSERT INTO hr_loans (employee_id, amount, date, status, notes) VALUES (?, ?, ?, 'pending', ?)",
                 Json::array({employee_id, round_money(amount), day, notes ? Json(*notes) : Json(nullptr)}));
    int64_t id = conn.last_insert_rowid();
    tx.commit();
    return id;
}

void update_loan_status(Database& db, int64_t loan_id, const std::string& status,
                        const std::optional<std::string>& repayment_date) {
    if (status != "pending" && status != "approved" && status != "paid" && status != "rejected")
        throw UserError("invalid_loan_status", "حالة السلفة غير صالحة: " + status, "Unknown loan status: " + status);
    if (repayment_date && !is_calendar_date(*repayment_date))
        throw UserError("invalid_date", "التاريخ غير صالح", "The date is not valid");
    Connection& conn = db.get_connection();
    WriteTransaction tx(conn);
    if (conn.execute("UPDATE hr_loans SET status = ?, repayment_date = COALESCE(?, repayment_date) WHERE id = ?",
                     Json::array({status, repayment_date ? Json(*repayment_date) : Json(nullptr), loan_id})) == 0)
        throw UserError("loan_not_found", "السلفة غير موجودة", "The loan does not exist");
    tx.commit();
}

}  // namespace orvessa::hr
