// Employees of the shop: the HR record each attendance day, loan and payslip points to.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::hr {

struct NewEmployee {
    std::string name;
    std::optional<std::string> phone, address, position, biometric_id;
    double salary = 0;
    int64_t branch_id = 1;
    std::string hire_date;  // empty: today
    std::string expected_check_in, expected_check_out;  // empty: the shop's defaults
    double work_hours_per_day = 0;                       // 0: the default 8
};

Json get_all_employees(Database& db, bool active_only = true);
// The employee row, or null when no employee has this id.
Json find_employee(Database& db, int64_t employee_id);
int64_t add_employee(Database& db, const NewEmployee& employee);
// `fields` maps employee columns to their new values; false when it is empty.
bool update_employee(Database& db, int64_t employee_id, const Json& fields);
// Deactivates; the employee's history stays.
void delete_employee(Database& db, int64_t employee_id, std::optional<int64_t> user_id);

// Refuses (UserError "employee_not_found") an id that names no employee.
void require_employee(Database& db, int64_t employee_id);

}  // namespace orvessa::hr
