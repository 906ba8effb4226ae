// Employees, attendance, biometric logs, loans and payroll: JSON arguments turned into the typed HR calls.
#include "store/hr/hr_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/hr/attendance.hpp"
#include "store/hr/attendance_terminal.hpp"
#include "store/hr/biometric_logs.hpp"
#include "store/hr/employees.hpp"
#include "store/hr/loans.hpp"
#include "store/hr/payroll.hpp"
#include "store/schema/named_fields.hpp"

namespace orvessa {

namespace {

const std::set<std::string> kEmployeeColumnsNotSettable = {"id"};

std::optional<double> opt_number(const Args& a, std::string_view name) {
    if (a.is_null(name)) return std::nullopt;
    return a.num(name);
}

std::optional<int> opt_int(const Args& a, std::string_view name) {
    auto value = a.opt_integer(name);
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

void register_employee_operations(OperationRegistry& r) {
    const Access view = Access::needs("hr_view"), manage = Access::needs("hr_manage");
    r.add({"get_all_employees", {{"active_only", true}}, view},
          [](Database& db, const Args& a) -> Json { return hr::get_all_employees(db, a.flag("active_only")); });
    r.add({"add_employee",
           {"name", {"phone", nullptr}, {"address", nullptr}, {"position", nullptr}, {"salary", 0}, {"branch_id", 1},
            {"hire_date", nullptr}, {"biometric_id", nullptr}, {"expected_check_in", "08:00"},
            {"expected_check_out", "16:00"}, {"work_hours_per_day", 8}},
           manage},
          [](Database& db, const Args& a) -> Json {
              hr::NewEmployee employee;
              employee.name = a.str("name");
              employee.phone = a.opt_str("phone");
              employee.address = a.opt_str("address");
              employee.position = a.opt_str("position");
              employee.salary = a.num("salary");
              employee.branch_id = a.opt_integer("branch_id").value_or(1);
              employee.hire_date = a.str("hire_date");
              employee.biometric_id = a.opt_str("biometric_id");
              employee.expected_check_in = a.str("expected_check_in");
              employee.expected_check_out = a.str("expected_check_out");
              employee.work_hours_per_day = a.num("work_hours_per_day");
              return hr::add_employee(db, employee);
          });
    std::vector<Param> update_params = {"employee_id"};
    for (Param& param : commerce::column_params("hr_employees", kEmployeeColumnsNotSettable))
        update_params.push_back(std::move(param));
    r.add({"update_employee", update_params, manage}, [](Database& db, const Args& a) -> Json {
        return hr::update_employee(db, a.integer("employee_id"),
                                   commerce::given_columns(a, "hr_employees", kEmployeeColumnsNotSettable));
    });
    r.add({"delete_employee", {"employee_id", {"user_id", nullptr}}, manage}, [](Database& db, const Args& a) -> Json {
        hr::delete_employee(db, a.integer("employee_id"), a.acting_user_id("user_id"));
        return true;
    });
}

void register_attendance_operations(OperationRegistry& r) {
    const Access view = Access::needs("hr_view");
    r.add({"get_attendance", {{"date", nullptr}, {"employee_id", nullptr}}, view},
          [](Database& db, const Args& a) -> Json {
              return hr::get_attendance(db, a.opt_str("date"), a.opt_integer("employee_id"));
          });
    r.add({"mark_attendance",
           {"employee_id", "date", {"status", "present"}, {"check_in", nullptr}, {"check_out", nullptr},
            {"notes", nullptr}, {"source", "manual"}, {"late_minutes", nullptr}, {"overtime_minutes", nullptr}},
           view},
          [](Database& db, const Args& a) -> Json {
              hr::AttendanceMark mark;
              mark.employee_id = a.integer("employee_id");
              mark.date = a.str("date");
              mark.status = a.str("status");
              mark.check_in = a.opt_str("check_in");
              mark.check_out = a.opt_str("check_out");
              mark.notes = a.opt_str("notes");
              mark.source = a.str("source");
              mark.late_minutes = opt_number(a, "late_minutes");
              mark.overtime_minutes = opt_number(a, "overtime_minutes");
              hr::mark_attendance(db, mark);
              return true;
          });
    // A path names a file on the machine that runs the store, so only that machine's owner may pass one.
    r.add({"import_biometric_logs_from_csv", {"file_path", {"device_id", nullptr}}, Access::local_owner()},
          [](Database& db, const Args& a) -> Json {
              return hr::import_biometric_csv_file(db, a.str("file_path"), a.opt_str("device_id")).to_json();
          });
    // Screens read the chosen file where the user sits and send its text, so that it works over the LAN too.
    r.add({"import_biometric_logs_from_csv_text", {"csv_text", "file_name", {"device_id", nullptr}}, view},
          [](Database& db, const Args& a) -> Json {
              return hr::import_biometric_csv(db, a.str("csv_text"), a.str("file_name"), a.opt_str("device_id"))
                  .to_json();
          });
    r.add({"sync_biometric_logs_to_attendance", {{"min_date", nullptr}, {"max_date", nullptr}}, view},
          [](Database& db, const Args& a) -> Json {
              return hr::sync_logs_to_attendance(db, a.opt_str("min_date"), a.opt_str("max_date"));
          });
    r.add({"sync_biometric_device_logs", {}, view},
          [](Database& db, const Args&) -> Json { return hr::sync_biometric_device_logs(db); });
}

void register_pay_operations(OperationRegistry& r) {
    const Access manage = Access::needs("hr_manage");
    r.add({"get_employee_loans", {{"employee_id", nullptr}, {"status", nullptr}}, manage},
          [](Database& db, const Args& a) -> Json {
              return hr::get_employee_loans(db, a.opt_integer("employee_id"), a.opt_str("status"));
          });
    r.add({"add_loan", {"employee_id", "amount", {"date", nullptr}, {"notes", nullptr}}, manage},
          [](Database& db, const Args& a) -> Json {
              return hr::add_loan(db, a.integer("employee_id"), a.num("amount"), a.str("date"), a.opt_str("notes"));
          });
    r.add({"update_loan_status", {"loan_id", "status", {"repayment_date", nullptr}}, manage},
          [](Database& db, const Args& a) -> Json {
              hr::update_loan_status(db, a.integer("loan_id"), a.str("status"), a.opt_str("repayment_date"));
              return true;
          });
    r.add({"get_payroll", {{"month", nullptr}, {"year", nullptr}, {"employee_id", nullptr}}, manage},
          [](Database& db, const Args& a) -> Json {
              return hr::get_payroll(db, opt_int(a, "month"), opt_int(a, "year"), a.opt_integer("employee_id"));
          });
    r.add({"process_payroll", {"month", "year"}, manage}, [](Database& db, const Args& a) -> Json {
        hr::process_payroll(db, static_cast<int>(a.integer("month")), static_cast<int>(a.integer("year")));
        return true;
    });
    r.add({"update_payroll_status", {"payslip_id", "status", {"paid_at", nullptr}}, manage},
          [](Database& db, const Args& a) -> Json {
              hr::update_payroll_status(db, a.integer("payslip_id"), a.str("status"), a.opt_str("paid_at"));
              return true;
          });
    r.add({"update_payroll", {"payslip_id", {"bonuses", nullptr}, {"deductions", nullptr}, {"notes", nullptr}}, manage},
          [](Database& db, const Args& a) -> Json {
              return hr::update_payroll(db, a.integer("payslip_id"), opt_number(a, "bonuses"),
                                        opt_number(a, "deductions"), a.opt_str("notes"));
          });
}

}  // namespace

void register_hr_operations(OperationRegistry& registry) {
    register_employee_operations(registry);
    register_attendance_operations(registry);
    register_pay_operations(registry);
}

}  // namespace orvessa
