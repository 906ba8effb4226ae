// Workforce tables: employees, attendance, biometric logs, payroll and loans.
#include "store/schema/table_groups.hpp"

namespace orvessa::schema {

const std::vector<TableDef>& workforce_tables() {
    static const std::vector<TableDef> tables = {
        {"hr_employees",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"name", "TEXT", kNotNull},
             {"phone", "TEXT", 0},
             {"address", "TEXT", 0},
             {"position", "TEXT", 0},
             {"salary", "REAL", 0, "0"},
             {"biometric_id", "TEXT", kAddedLater},
             {"expected_check_in", "TEXT", kAddedLater, "'08:00'"},
             {"expected_check_out", "TEXT", kAddedLater, "'16:00'"},
             {"work_hours_per_day", "REAL", kAddedLater, "8"},
             {"branch_id", "INTEGER", 0, nullptr, "branches"},
             {"hire_date", "TEXT", 0},
             {"is_active", "INTEGER", 0, "1"},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
             {"preferred_currency", "TEXT", 0, "'ILS'"},
         },
         {},
         {}},
        {"hr_attendance",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"employee_id", "INTEGER", kNotNull, nullptr, "hr_employees"},
             {"date", "TEXT", kNotNull},
             {"check_in", "TEXT", 0},
             {"check_out", "TEXT", 0},
             {"status", "TEXT", 0, "'present'"},
             {"source", "TEXT", kAddedLater, "'manual'"},
             {"late_minutes", "REAL", kAddedLater, "0"},
             {"overtime_minutes", "REAL", kAddedLater, "0"},
             {"notes", "TEXT", 0},
         },
         {},
         {}},
        {"hr_biometric_logs",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"employee_id", "INTEGER", kNotNull, nullptr, "hr_employees"},
             {"employee_bio_id", "TEXT", 0},
             {"log_time", "TEXT", kNotNull},
             {"event_type", "TEXT", 0, "'auto'"},
             {"device_id", "TEXT", 0},
             {"source_file", "TEXT", 0},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
         },
         {},
         {
             {"idx_hr_bio_logs_emp_time", "employee_id, log_time", false},
         }},
        {"hr_payroll",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"employee_id", "INTEGER", kNotNull, nullptr, "hr_employees"},
             {"month", "INTEGER", kNotNull},
             {"year", "INTEGER", kNotNull},
             {"basic_salary", "REAL", 0, "0"},
             {"bonuses", "REAL", 0, "0"},
             {"deductions", "REAL", 0, "0"},
             {"net_salary", "REAL", 0, "0"},
             {"status", "TEXT", 0, "'pending'"},
             {"paid_at", "TEXT", 0},
             {"notes", "TEXT", 0},
         },
         {},
         {}},
        {"hr_loans",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"employee_id", "INTEGER", kNotNull, nullptr, "hr_employees"},
             {"amount", "REAL", kNotNull},
             {"date", "TEXT", kNotNull},
             {"status", "TEXT", 0, "'pending'"},
             {"repayment_date", "TEXT", 0},
             {"notes", "TEXT", 0},
         },
         {},
         {}},
    };
    return tables;
}

}  // namespace orvessa::schema
