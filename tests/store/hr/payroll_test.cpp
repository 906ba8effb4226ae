// Payroll: rates from the month's attendance, loans recovered only when they fit, and runs that never repeat.
#include "tests/store/hr/hr_fixture.hpp"

namespace orvessa::testing {
namespace {

class PayrollTest : public HrTest {
protected:
    // A March with the given absences, late minutes (one late day) and overtime minutes (one long day).
    void month_of(int64_t id, int absences, double late, double overtime) {
        for (int d = 1; d <= absences; ++d)
            call("mark_attendance", Json::array({id, "2026-03-0" + std::to_string(d), "absent"}));
        call("mark_attendance", Json::array({id, "2026-03-10"}), {{"late_minutes", late}});
        call("mark_attendance", Json::array({id, "2026-03-11"}), {{"overtime_minutes", overtime}});
    }
    int64_t approved_loan(int64_t id, double amount, const std::string& date) {
        int64_t loan = call("add_loan", Json::array({id, amount, date})).get<int64_t>();
        call("update_loan_status", Json::array({loan, "approved"}));
        return loan;
    }
    Json payslip(int64_t id) { return call("get_payroll", Json::array({3, 2026, id}))[0]; }
    std::string loan_status(int64_t loan) {
        return scalar("SELECT status FROM hr_loans WHERE id = ?", Json::array({loan})).get<std::string>();
    }
};

TEST_F(PayrollTest, TheWorkedExample) {
    int64_t id = employee("سامر", 2600);
    month_of(id, 2, 60, 120);
    call("mark_attendance", Json::array({id, "2026-04-01", "absent"}));  // another month: not counted
    int64_t loan = approved_loan(id, 300, "2026-03-01");

    EXPECT_EQ(call("process_payroll", Json::array({3, 2026})), true);
    Json slip = payslip(id);
    EXPECT_DOUBLE_EQ(slip["basic_salary"].get<double>(), 2600);
    EXPECT_DOUBLE_EQ(slip["bonuses"].get<double>(), 31.25);
    EXPECT_DOUBLE_EQ(slip["deductions"].get<double>(), 512.5);
    EXPECT_DOUBLE_EQ(slip["net_salary"].get<double>(), 2118.75);
    EXPECT_EQ(slip["status"], "pending");
    EXPECT_EQ(slip["employee_name"], "سامر");
    Json details = Json::parse(slip["notes"].get<std::string>());
    EXPECT_EQ(details, Json::parse(R"({"working_days":26.0,"daily_hours":8.0,"absence_days":2.0,
        "absence_deduction":200.0,"loan_deduction":300.0,"late_minutes":60.0,"late_deduction":12.5,
        "overtime_minutes":120.0,"overtime_bonus":31.25})"));
    EXPECT_EQ(loan_status(loan), "paid");
    EXPECT_EQ(scalar("SELECT repayment_date FROM hr_loans WHERE id = ?", Json::array({loan})), "2026-03-15");
}

TEST_F(PayrollTest, ASecondRunChangesNothingAndAddsOnlyNewEmployees) {
    int64_t first = employee("سامر", 2600);
    call("process_payroll", Json::array({3, 2026}));
    call("update_payroll", Json::array({payslip(first)["id"], 100}));
    Json before = query("SELECT * FROM hr_payroll");
    approved_loan(first, 50, "2026-03-02");
    call("process_payroll", Json::array({3, 2026}));
    EXPECT_EQ(query("SELECT * FROM hr_payroll"), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM hr_loans WHERE status = 'approved'"), 1);

    int64_t second = employee("هدى", 1300);
    call("process_payroll", Json::array({3, 2026}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM hr_payroll"), 2);
    EXPECT_DOUBLE_EQ(payslip(second)["net_salary"].get<double>(), 1300);
}

TEST_F(PayrollTest, LoansThatDoNotFitStayApprovedForNextMonth) {
    int64_t id = employee("سامر", 1000);
    int64_t oldest = approved_loan(id, 600, "2026-01-10");
    int64_t middle = approved_loan(id, 500, "2026-02-10");
    int64_t newest = approved_loan(id, 100, "2026-03-10");
    int64_t pending = call("add_loan", Json::array({id, 50, "2026-03-01"})).get<int64_t>();

    call("process_payroll", Json::array({3, 2026}));
    Json slip = payslip(id);
    EXPECT_DOUBLE_EQ(slip["deductions"].get<double>(), 600);
    EXPECT_DOUBLE_EQ(slip["net_salary"].get<double>(), 400);
    EXPECT_EQ(loan_status(oldest), "paid");
    EXPECT_EQ(loan_status(middle), "approved");
    EXPECT_EQ(loan_status(newest), "approved");  // recovered in order, never ahead of an older loan
    EXPECT_EQ(loan_status(pending), "pending");

    call("process_payroll", Json::array({4, 2026}));
    EXPECT_EQ(loan_status(middle), "paid");
    EXPECT_EQ(loan_status(newest), "paid");
}

TEST_F(PayrollTest, WithoutSalaryOnlyLoansDeductAndTheNetStaysAtZero) {
    int64_t id = employee("متطوع", 0);
    month_of(id, 3, 45, 60);
    int64_t loan = approved_loan(id, 80, "2026-03-01");
    call("process_payroll", Json::array({3, 2026}));
    Json slip = payslip(id);
    EXPECT_DOUBLE_EQ(slip["bonuses"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(slip["deductions"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(slip["net_salary"].get<double>(), 0);
    EXPECT_EQ(loan_status(loan), "approved");
}

TEST_F(PayrollTest, EditingAPayslipRecomputesTheNetAndKeepsDetailsUnlessReplaced) {
    int64_t id = employee("سامر", 2000);
    call("process_payroll", Json::array({3, 2026}));
    int64_t slip = payslip(id)["id"].get<int64_t>();
    std::string details = payslip(id)["notes"].get<std::string>();

    EXPECT_EQ(call("update_payroll", Json::array({slip}), {{"deductions", 2500}}), true);
    EXPECT_DOUBLE_EQ(payslip(id)["net_salary"].get<double>(), -500);  // an edit is taken as the manager wrote it
    EXPECT_EQ(payslip(id)["notes"], details);
    call("update_payroll", Json::array({slip, 10, 0, "مكافأة العيد"}));
    EXPECT_DOUBLE_EQ(payslip(id)["net_salary"].get<double>(), 2010);
    EXPECT_EQ(payslip(id)["notes"], "مكافأة العيد");
    EXPECT_EQ(call("update_payroll", Json::array({slip + 100, 1})), false);

    call("update_payroll_status", Json::array({slip, "paid", "2026-03-15"}));
    EXPECT_EQ(payslip(id)["paid_at"], "2026-03-15");
}

TEST_F(PayrollTest, RefusesAMonthOutsideTheCalendar) {
    employee("سامر", 2000);
    for (Json period : {Json::array({0, 2026}), Json::array({13, 2026})}) {
        EXPECT_THROW(call("process_payroll", period), UserError) << period;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM hr_payroll"), 0);
}

}  // namespace
}  // namespace orvessa::testing
