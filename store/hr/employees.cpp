#include "store/hr/employees.hpp"

#include <nlohmann/json.hpp>

#include "store/access/audit.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/hr/hr_settings.hpp"
#include "store/schema/named_fields.hpp"

namespace orvessa::hr {

namespace {

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::string or_default(const std::string& text, const char* fallback) {
    std::string trimmed = trim_text(text);
    return trimmed.empty() ? fallback : trimmed;
}

}  // namespace

Json get_all_employees(Database& db, bool active_only) {
    std::string sql =
        "SELECT e.*, b.name AS branch_name FROM hr_employees e LEFT JOIN branches b ON b.id = e.branch_id";
    if (active_only) sql += " WHERE e.is_active = 1";
    sql += " ORDER BY e.name COLLATE NOCASE, e.id";
    return db.get_connection().query(sql, Json::array());
}

Json find_employee(Database& db, int64_t employee_id) {
    return db.get_connection()
        .query_one("SELECT * FROM hr_employees WHERE id = ?", Json::array({employee_id}))
        .value_or(Json(nullptr));
}

void require_employee(Database& db, int64_t employee_id) {
    if (find_employee(db, employee_id).is_null())
        throw UserError("employee_not_found", "الموظف غير موجود", "The employee does not exist");
}

int64_t add_employee(Database& db, const NewEmployee& employee) {
    std::string name = trim_text(employee.name);
    if (name.empty()) throw UserError("employee_name_required", "اسم الموظف مطلوب", "The employee's name is required");
    if (employee.salary < 0)
        throw UserError("negative_salary", "لا يمكن أن يكون الراتب سالباً", "The salary cannot be negative");
    std::string hire_date = trim_text(employee.hire_date).empty() ? today() : trim_text(employee.hire_date);
    if (!is_calendar_date(hire_date))
        throw UserError("invalid_date", "تاريخ التعيين غير صالح", "The hire date is not a valid date");
    double hours = employee.work_hours_per_day > 0 ? employee.work_hours_per_day : 8;
    Connection& conn = db.get_connection();
    WriteTransaction tx(conn);
    conn.execute(
        "INSERT INTO hr_employees (name, phone, address, position, salary, branch_id, hire_date, biometric_id, "
        "expected_check_in, expected_check_out, work_hours_per_day) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        Json::array({name, text_or_null(employee.phone), text_or_null(employee.address),
                     text_or_null(employee.position), employee.salary, employee.branch_id, hire_date,
                     text_or_null(employee.biometric_id), or_default(employee.expected_check_in, kDefaultCheckIn),
                     or_default(employee.expected_check_out, kDefaultCheckOut), hours}));
    int64_t id = conn.last_insert_rowid();
    tx.commit();
    return id;
}

bool update_employee(Database& db, int64_t employee_id, const Json& fields) {
    if (!fields.is_object() || fields.empty()) return false;
    if (fields.contains("name") && trim_text(value_text(fields["name"])).empty())
        throw UserError("employee_name_required", "اسم الموظف مطلوب", "The employee's name is required");
    require_employee(db, employee_id);
    Connection& conn = db.get_connection();
    WriteTransaction tx(conn);
    commerce::update_named_columns(conn, "hr_employees", employee_id, fields, {"id"});
    tx.commit();
    return true;
}

void delete_employee(Database& db, int64_t employee_id, std::optional<int64_t> user_id) {
    Connection& conn = db.get_connection();
    WriteTransaction tx(conn);
    conn.execute("UPDATE hr_employees SET is_active = 0 WHERE id = ?", Json::array({employee_id}));
    if (user_id)
        log_audit(db, user_id, "DELETE", "hr_employees", employee_id, nullptr, nullptr,
                  "حذف الموظف رقم " + std::to_string(employee_id));
    tx.commit();
}

}  // namespace orvessa::hr
