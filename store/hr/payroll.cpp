#include "store/hr/payroll.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/core/row_values.hpp"
#include "store/hr/hr_settings.hpp"

namespace orvessa::hr {

namespace {

struct PayrollRates {
    double working_days;
    double default_daily_hours;
    double late_multiplier;
    double overtime_multiplier;
};

PayrollRates read_rates(Database& db) {
    return {std::max(1.0, setting_number(db, "hr_working_days_per_month", 26)),
            std::max(1.0, setting_number(db, "hr_default_daily_hours", 8)),
            std::max(0.0, setting_number(db, "hr_late_penalty_multiplier", 1.0)),
            std::max(0.0, setting_number(db, "hr_overtime_multiplier", 1.25))};
}

void require_period(int month, int year) {
    if (month < 1 || month > 12 || year < 1900 || year > 9999)
        throw UserError("invalid_period", "الشهر أو السنة غير صالحين", "The month or year is not valid");
}

// Pays one employee; returns nothing when the employee already has a payslip for the month.
void pay_employee(Connection& conn, const Json& employee, int month, int year, const PayrollRates& rates) {
    int64_t employee_id = employee["id"].get<int64_t>();
    if (conn.scalar("SELECT 1 FROM hr_payroll WHERE employee_id = ? AND month = ? AND year = ?",
                    Json::array({employee_id, month, year})))
        return;
    double salary = std::max(0.0, json_number(employee["salary"]));
    double own_hours = json_number(employee["work_hours_per_day"]);
    double daily_hours = std::max(1.0, own_hours > 0 ? own_hours : rates.default_daily_hours);

    char period[32];
    std::snprintf(period, sizeof period, "%04d-%02d", year, month);
    Json month_sums = *conn.query_one(
        "SELECT COALESCE(SUM(status = 'absent'), 0) AS absences, COALESCE(SUM(late_minutes), 0) AS late, "
        "COALESCE(SUM(overtime_minutes), 0) AS overtime FROM hr_attendance WHERE employee_id = ? "
        "AND substr(date, 1, 7) = ?",
        Json::array({employee_id, std::string(period)}));
    double absence_days = json_number(month_sums["absences"]);
    double late_minutes = json_number(month_sums["late"]);
    double overtime_minutes = json_number(month_sums["overtime"]);

    double daily_rate = salary > 0 ? salary / rates.working_days : 0;
    double minute_rate = salary > 0 ? salary / (rates.working_days * daily_hours * 60) : 0;
    double absence_deduction = round_money(absence_days * daily_rate);
    double late_deduction = round_money(late_minutes * minute_rate * rates.late_multiplier);
    double overtime_bonus = round_money(overtime_minutes * minute_rate * rates.overtime_multiplier);

    // Loans are recovered oldest first while they fit in what is left of the pay; one that does not fit stays
    // approved for a later month, so no loan is ever recorded as repaid without being recovered.
    double available = salary + overtime_bonus - absence_deduction - late_deduction;
    double loan_deduction = 0;
    std::vector<int64_t> recovered;
    Json loans = conn.query("SELECT id, amount FROM hr_loans WHERE employee_id = ? AND status = 'approved' "
                            "ORDER BY date, id",
                            Json::array({employee_id}));
    for (const Json& loan : loans) {
        double amount = json_number(loan["amount"]);
        if (loan_deduction + amount > available + kMoneyTolerance) break;
        loan_deduction += amount;
        recovered.push_back(loan["id"].get<int64_t>());
    }
    loan_deduction = round_money(loan_deduction);

    double deductions = round_money(loan_deduction + absence_deduction + late_deduction);
    double net = std::max(0.0, round_money(salary + overtime_bonus - deductions));
    Json details = {{"working_days", rates.working_days},
                    {"daily_hours", daily_hours},
                    {"absence_days", absence_days},
                    {"absence_deduction", absence_deduction},
                    {"loan_deduction", loan_deduction},
                    {"late_minutes", round_money(late_minutes)},
                    {"late_deduction", late_deduction},
                    {"overtime_minutes", round_money(overtime_minutes)},
                    {"overtime_bonus", overtime_bonus}};
    conn.execute(
        "INSERT INTO hr_payroll (employee_id, month, year, basic_salary, bonuses, deductions, net_salary, status, "
        "notes) VALUES (?, ?, ?, ?, ?, ?, ?, 'pending', ?)",
        Json::array({employee_id, month, year, salary, overtime_bonus, deductions, net, details.dump()}));
    for (int64_t loan_id : recovered)
        conn.execute("UPDATE hr_loans SET status = 'paid', repayment_date = ? WHERE id = ?",
                     Json::array({today(), loan_id}));
}

}  // namespace

Json get_payroll(Database& db, std::optional<int> month, std::optional<int> year, std::optional<int64_t> employee_id) {
    std::string sql =
        "SELECT p.*, e.name AS employee_name FROM hr_payroll p JOIN hr_employees e ON e.id = p.employee_id "
        "WHERE 1 = 1";
    Json params = Json::array();
    auto filter = [&](const char* condition, Json value) {
        sql += condition;
        params.push_back(std::move(value));
    };
    if (month) filter(" AND p.month = ?", *month);
    if (year) filter(" AND p.year = ?", *year);
    if (employee_id) filter(" AND p.employee_id = ?", *employee_id);
    sql += " ORDER BY p.year DESC, p.month DESC, e.name COLLATE NOCASE";
    return db.get_connection().query(sql, params);
}

void process_payroll(Database& db, int month, int year) {
    require_period(month, year);
    PayrollRates rates = read_rates(db);
    Connection& conn = db.get_connection();
    WriteTransaction tx(conn);
    Json employees = conn.query("SELECT * FROM hr_employees WHERE is_active = 1 ORDER BY id", Json::array());
    for (const Json& employee : employees) pay_employee(conn, employee, month, year, rates);
    tx.commit();
}

void update_payroll_status(Database& db, int64_t payslip_id, const std::string& status,
                           const std::optional<std::string>& paid_at) {
    if (status != "pending" && status != "paid")
        throw UserError("invalid_payroll_status", "حالة الراتب غير صالحة: " + status,
                        "Unknown payslip status: " + status);
    Connection& conn = db.get_connection();
    WriteTransaction tx(conn);
    if (conn.execute("UPDATE hr_payroll SET status = ?, paid_at = ? WHERE id = ?",
                     Json::array({status, paid_at ? Json(*paid_at) : Json(nullptr), payslip_id})) == 0)
        throw UserError("payslip_not_found", "كشف الراتب غير موجود", "The payslip does not exist");
    tx.commit();
}

bool update_payroll(Database& db, int64_t payslip_id, std::optional<double> bonuses, std::optional<double> deductions,
                    const std::optional<std::string>& notes) {
    Connection& conn = db.get_connection();
    WriteTransaction tx(conn);
    auto payslip = conn.query_one("SELECT * FROM hr_payroll WHERE id = ?", Json::array({payslip_id}));
    if (!payslip) return false;
    double new_bonuses = round_money(bonuses.value_or(json_number((*payslip)["bonuses"])));
    double new_deductions = round_money(deductions.value_or(json_number((*payslip)["deductions"])));
    double net = round_money(json_number((*payslip)["basic_salary"]) + new_bonuses - new_deductions);
    // Notes left out keep the stored calculation details rather than erasing them.
    conn.execute(
        "UPDATE hr_payroll SET bonuses = ?, deductions = ?, net_salary = ?, notes = COALESCE(?, notes) WHERE id = ?",
        Json::array({new_bonuses, new_deductions, net, notes ? Json(*notes) : Json(nullptr), payslip_id}));
    tx.commit();
    return true;
}

}  // namespace orvessa::hr
