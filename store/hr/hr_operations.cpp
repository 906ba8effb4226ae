// Employees, attendance, biometric logs, loans and payroll: JSON arguments turned into the typed HR calls.
#include "store/hr/hr_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/core/common_requests.hpp"
#include "store/core/database.hpp"
#include "store/hr/attendance.hpp"
#include "store/hr/attendance_terminal.hpp"
#include "store/hr/biometric_logs.hpp"
#include "store/hr/employees.hpp"
#include "store/hr/loans.hpp"
#include "store/hr/payroll.hpp"
#include "store/schema/named_fields.hpp"
#include "store/core/existing_rows.hpp"

namespace orvessa {

namespace {

const std::set<std::string> kEmployeeColumnsNotSettable = {"id"};

std::optional<int> optional_whole(const Json& value) {
    std::optional<int64_t> number;
    request_fields::read(value, number);
    return number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
}

struct EmployeeRequest : hr::NewEmployee {
    static auto fields() {
        using R = EmployeeRequest;
        return std::tuple{field("name", &R::name),
                          field("phone", &R::phone, nullptr),
                          field("address", &R::address, nullptr),
                          field("position", &R::position, nullptr),
                          field("salary", &R::salary, 0),
                          field("branch_id", &R::branch_id, 1).blank_as_fallback(),
                          field("hire_date", &R::hire_date, nullptr),
                          field("biometric_id", &R::biometric_id, nullptr),
                          field("expected_check_in", &R::expected_check_in, "08:00"),
                          field("expected_check_out", &R::expected_check_out, "16:00"),
                          field("work_hours_per_day", &R::work_hours_per_day, 8)};
    }
};

struct EmployeeRemoval {
    int64_t employee_id = 0;
    std::optional<int64_t> user_id;
    static auto fields() {
        return std::tuple{field("employee_id", &EmployeeRemoval::employee_id),
                          field("user_id", &EmployeeRemoval::user_id, nullptr).acting()};
    }
};

struct AttendanceQuery {
    std::optional<std::string> date;
    std::optional<int64_t> employee_id;
    static auto fields() {
        return std::tuple{field("date", &AttendanceQuery::date, nullptr),
                          field("employee_id", &AttendanceQuery::employee_id, nullptr)};
    }
};

struct AttendanceMarkRequest : hr::AttendanceMark {
    static auto fields() {
        using R = AttendanceMarkRequest;
        return std::tuple{field("employee_id", &R::employee_id),
                          field("date", &R::date),
                          field("status", &R::status, "present"),
                          field("check_in", &R::check_in, nullptr),
                          field("check_out", &R::check_out, nullptr),
                          field("notes", &R::notes, nullptr),
                          field("source", &R::source, "manual"),
                          field("late_minutes", &R::late_minutes, nullptr),
                          field("overtime_minutes", &R::overtime_minutes, nullptr)};
    }
};

struct BiometricFile {
    std::string file_path;
    std::optional<std::string> device_id;
    static auto fields() {
        return std::tuple{field("file_path", &BiometricFile::file_path), field("device_id", &BiometricFile::device_id, nullptr)};
    }
};

struct BiometricText {
    std::string csv_text;
    std::string file_name;
    std::optional<std::string> device_id;
    static auto fields() {
        return std::tuple{field("csv_text", &BiometricText::csv_text), field("file_name", &BiometricText::file_name),
                          field("device_id", &BiometricText::device_id, nullptr)};
    }
};

struct LogDays {
    std::optional<std::string> min_date;
    std::optional<std::string> max_date;
    static auto fields() {
        return std::tuple{field("min_date", &LogDays::min_date, nullptr), field("max_date", &LogDays::max_date, nullptr)};
    }
};

struct LoanQuery {
    std::optional<int64_t> employee_id;
    std::optional<std::string> status;
    static auto fields() {
        return std::tuple{field("employee_id", &LoanQuery::employee_id, nullptr), field("status", &LoanQuery::status, nullptr)};
    }
};

struct NewLoan {
    int64_t employee_id = 0;
    double amount = 0;
    std::string date;
    std::optional<std::string> notes;
    static auto fields() {
        return std::tuple{field("employee_id", &NewLoan::employee_id), field("amount", &NewLoan::amount),
                          field("date", &NewLoan::date, nullptr), field("notes", &NewLoan::notes, nullptr)};
    }
};

struct LoanStatus {
    int64_t loan_id = 0;
    std::string status;
    std::optional<std::string> repayment_date;
    static auto fields() {
        return std::tuple{field("loan_id", &LoanStatus::loan_id), field("status", &LoanStatus::status),
                          field("repayment_date", &LoanStatus::repayment_date, nullptr)};
    }
};

struct PayrollQuery {
    std::optional<int> month;
    std::optional<int> year;
    std::optional<int64_t> employee_id;
    static auto fields() {
        return std::tuple{parsed("month", &PayrollQuery::month, optional_whole, nullptr),
                          parsed("year", &PayrollQuery::year, optional_whole, nullptr),
                          field("employee_id", &PayrollQuery::employee_id, nullptr)};
    }
};

struct PayrollMonth {
    int month = 0;
    int year = 0;
    static auto fields() { return std::tuple{field("month", &PayrollMonth::month), field("year", &PayrollMonth::year)}; }
};

struct PayslipStatus {
    int64_t payslip_id = 0;
    std::string status;
    std::optional<std::string> paid_at;
    static auto fields() {
        return std::tuple{field("payslip_id", &PayslipStatus::payslip_id), field("status", &PayslipStatus::status),
                          field("paid_at", &PayslipStatus::paid_at, nullptr)};
    }
};

struct PayslipChange {
    int64_t payslip_id = 0;
    std::optional<double> bonuses;
    std::optional<double> deductions;
    std::optional<std::string> notes;
    static auto fields() {
        using R = PayslipChange;
        return std::tuple{field("payslip_id", &R::payslip_id), field("bonuses", &R::bonuses, nullptr),
                          field("deductions", &R::deductions, nullptr), field("notes", &R::notes, nullptr)};
    }
};

// An employee's own columns, named by the table's definition, after the employee's id.
struct EmployeeChange {
    int64_t employee_id = 0;
    Json columns;
    static auto fields() {
        return std::tuple{field("employee_id", &EmployeeChange::employee_id),
                          given_keywords(commerce::column_params("hr_employees", kEmployeeColumnsNotSettable),
                                         &EmployeeChange::columns)};
    }
};

void register_employee_operations(OperationRegistry& r) {
    const Access view = Access::needs("hr_view"), manage = Access::needs("hr_manage");
    r.add<ActiveOnly>({"get_all_employees", view},
                      [](Database& db, const ActiveOnly& q) -> Json { return hr::get_all_employees(db, q.active_only); });
    r.add<EmployeeRequest>({"add_employee", manage},
                           [](Database& db, const EmployeeRequest& employee) -> Json { return hr::add_employee(db, employee); });
    r.add<EmployeeChange>({"update_employee", manage}, [](Database& db, const EmployeeChange& q) -> Json {
        return hr::update_employee(db, q.employee_id, q.columns);
    });
    r.add<EmployeeRemoval>({"delete_employee", manage}, [](Database& db, const EmployeeRemoval& q) -> Json {
        require_existing_row(db, "hr_employees", q.employee_id);
        hr::delete_employee(db, q.employee_id, q.user_id);
        return true;
    });
}

void register_attendance_operations(OperationRegistry& r) {
    const Access view = Access::needs("hr_view");
    r.add<AttendanceQuery>({"get_attendance", view}, [](Database& db, const AttendanceQuery& q) -> Json {
        return hr::get_attendance(db, q.date, q.employee_id);
    });
    r.add<AttendanceMarkRequest>({"mark_attendance", view}, [](Database& db, const AttendanceMarkRequest& mark) -> Json {
        hr::mark_attendance(db, mark);
        return true;
    });
    // A path names a file on the machine that runs the store, so only that machine's owner may pass one.
    r.add<BiometricFile>({"import_biometric_logs_from_csv", Access::local_owner()},
                         [](Database& db, const BiometricFile& q) -> Json {
                             return hr::import_biometric_csv_file(db, q.file_path, q.device_id).to_json();
                         });
    // Screens read the chosen file where the user sits and send its text, so that it works over the LAN too.
    r.add<BiometricText>({"import_biometric_logs_from_csv_text", view}, [](Database& db, const BiometricText& q) -> Json {
        return hr::import_biometric_csv(db, q.csv_text, q.file_name, q.device_id).to_json();
    });
    r.add<LogDays>({"sync_biometric_logs_to_attendance", view}, [](Database& db, const LogDays& q) -> Json {
        return hr::sync_logs_to_attendance(db, q.min_date, q.max_date);
    });
    r.add<NoArguments>({"sync_biometric_device_logs", view},
                       [](Database& db, const NoArguments&) -> Json { return hr::sync_biometric_device_logs(db); });
}

void register_pay_operations(OperationRegistry& r) {
    const Access manage = Access::needs("hr_manage");
    r.add<LoanQuery>({"get_employee_loans", manage}, [](Database& db, const LoanQuery& q) -> Json {
        return hr::get_employee_loans(db, q.employee_id, q.status);
    });
    r.add<NewLoan>({"add_loan", manage}, [](Database& db, const NewLoan& q) -> Json {
        return hr::add_loan(db, q.employee_id, q.amount, q.date, q.notes);
    });
    r.add<LoanStatus>({"update_loan_status", manage}, [](Database& db, const LoanStatus& q) -> Json {
        hr::update_loan_status(db, q.loan_id, q.status, q.repayment_date);
        return true;
    });
    r.add<PayrollQuery>({"get_payroll", manage}, [](Database& db, const PayrollQuery& q) -> Json {
        return hr::get_payroll(db, q.month, q.year, q.employee_id);
    });
    r.add<PayrollMonth>({"process_payroll", manage}, [](Database& db, const PayrollMonth& q) -> Json {
        hr::process_payroll(db, q.month, q.year);
        return true;
    });
    r.add<PayslipStatus>({"update_payroll_status", manage}, [](Database& db, const PayslipStatus& q) -> Json {
        hr::update_payroll_status(db, q.payslip_id, q.status, q.paid_at);
        return true;
    });
    r.add<PayslipChange>({"update_payroll", manage}, [](Database& db, const PayslipChange& q) -> Json {
        return hr::update_payroll(db, q.payslip_id, q.bonuses, q.deductions, q.notes);
    });
}

}  // namespace

void register_hr_operations(OperationRegistry& registry) {
    register_employee_operations(registry);
    register_attendance_operations(registry);
    register_pay_operations(registry);
}

}  // namespace orvessa
