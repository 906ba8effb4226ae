// Employees and loans: defaults, named-field updates, deactivation with its audit, loan states and rights.
#include "tests/store/hr/hr_fixture.hpp"

namespace orvessa::testing {
namespace {

class EmployeesTest : public HrTest {};

TEST_F(EmployeesTest, NewEmployeeTakesTheDefaultsForEmptyShiftAndHours) {
    int64_t id = employee("سامر", 2600, {{"expected_check_in", ""}, {"work_hours_per_day", 0}, {"position", "كاشير"}});
    Json row = call("get_all_employees")[0];
    EXPECT_EQ(row["id"], id);
    EXPECT_EQ(row["expected_check_in"], "08:00");
    EXPECT_EQ(row["expected_check_out"], "16:00");
    EXPECT_DOUBLE_EQ(row["work_hours_per_day"].get<double>(), 8);
    EXPECT_EQ(row["hire_date"], "2026-03-15");
    EXPECT_FALSE(row["branch_name"].is_null());
}

TEST_F(EmployeesTest, UpdateTakesOnlyEmployeeColumns) {
    int64_t id = employee("سامر");
    EXPECT_EQ(call("update_employee", Json::array({id})), false);
    EXPECT_EQ(call("update_employee", Json::array({id}), {{"salary", 3000}, {"biometric_id", "12"}}), true);
    Json row = query("SELECT salary, biometric_id FROM hr_employees WHERE id = ?", Json::array({id}))[0];
    EXPECT_DOUBLE_EQ(row["salary"].get<double>(), 3000);
    EXPECT_EQ(row["biometric_id"], "12");
    EXPECT_THROW(call("update_employee", Json::array({id}), {{"password_hash", "x"}}), ArgumentError);
    EXPECT_THROW(call("update_employee", Json::array({id}), {{"name", "  "}}), UserError);
}

TEST_F(EmployeesTest, DeleteDeactivatesAndAuditsWithTheUser) {
    int64_t id = employee("سامر");
    int64_t admin = scalar("SELECT id FROM users ORDER BY id LIMIT 1").get<int64_t>();
    call("delete_employee", Json::array({id, admin}));
    EXPECT_TRUE(call("get_all_employees").empty());
    EXPECT_EQ(call("get_all_employees", Json::array({false})).size(), 1u);
    Json audit = query("SELECT action, table_name, description FROM audit_logs WHERE table_name = 'hr_employees'");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["action"], "DELETE");
    EXPECT_EQ(audit[0]["description"], "حذف الموظف رقم " + std::to_string(id));
}

TEST_F(EmployeesTest, RefusesANamelessEmployee) {
    EXPECT_THROW(employee("   "), UserError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM hr_employees"), 0);
}

TEST_F(EmployeesTest, LoansMoveFromPendingToPaid) {
    int64_t id = employee("سامر");
    int64_t loan = call("add_loan", Json::array({id, 250}), {{"notes", "سلفة"}}).get<int64_t>();
    Json row = call("get_employee_loans", Json::array({id}))[0];
    EXPECT_EQ(row["status"], "pending");
    EXPECT_EQ(row["date"], "2026-03-15");
    EXPECT_EQ(row["employee_name"], "سامر");
    call("update_loan_status", Json::array({loan, "approved"}));
    EXPECT_EQ(call("get_employee_loans", Json::array({nullptr, "approved"})).size(), 1u);
    call("update_loan_status", Json::array({loan, "paid", "2026-03-20"}));
    EXPECT_EQ(call("get_employee_loans")[0]["repayment_date"], "2026-03-20");

    for (Json bad : {Json::array({id, 0}), Json::array({id, -5}), Json::array({id + 50, 10})})
        EXPECT_THROW(call("add_loan", bad), UserError) << bad;
    EXPECT_THROW(call("update_loan_status", Json::array({loan, "forgiven"})), UserError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM hr_loans"), 1);
}

// Viewing HR lets a user mark attendance; pay, loans and employee records need the managing right, and a
// path on the store's machine is for its owner only.
TEST_F(EmployeesTest, EachOperationAsksForItsRight) {
    int64_t id = employee("سامر");
    int64_t viewer = call("add_user", Json::array({"viewer", "secret-pass-1", "مشاهد", "cashier", 1})).get<int64_t>();
    conn().execute("INSERT OR REPLACE INTO role_permissions (role, permission, is_allowed) VALUES ('cashier', 'hr_view', 1), "
                   "('cashier', 'settings_access', 1)",
                   Json::array());
    Actor as_viewer = Actor::user(viewer, "viewer");
    EXPECT_NO_THROW(call_as(as_viewer, "mark_attendance", Json::array({id, "2026-03-15"})));
    EXPECT_NO_THROW(call_as(as_viewer, "get_all_employees"));
    struct Case {
        const char* operation;
        Json args;
        const char* code;
    };
    const Case cases[] = {
        {"add_employee", Json::array({"x"}), "permission_denied"},
        {"delete_employee", Json::array({id}), "permission_denied"},
        {"process_payroll", Json::array({3, 2026}), "permission_denied"},
        {"add_loan", Json::array({id, 10}), "permission_denied"},
        {"import_biometric_logs_from_csv", Json::array({"/etc/passwd"}), "local_owner_only"},
        {"get_setting", Json::array({"biometric_password"}), "permission_denied"},
    };
    for (const Case& c : cases) {
        try {
            call_as(as_viewer, c.operation, c.args);
            ADD_FAILURE() << c.operation;
        } catch (const PermissionDenied& denied) {
            EXPECT_EQ(denied.code(), c.code) << c.operation;
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM hr_employees"), 1);
}

}  // namespace
}  // namespace orvessa::testing
