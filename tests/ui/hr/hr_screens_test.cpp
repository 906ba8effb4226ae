// The HR screens on a real window and store: marks by button, the CSV and live imports, payroll and loan
// actions, the employee form's Enter walk, and the printable reports with every value escaped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/hr/attendance_view.hpp"
#include "ui/hr/hr_dashboard_view.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Works the HR screens as a manager with two employees: one with a biometric id, one whose name is
// full of HTML characters. Tests open a section, click buttons found by object name, let the
// screen settle, then compare the database with what the widgets show. Actions that open a modal
// dialog need their script queued beforehand, because the opening call does not return until the
// dialog closes. File picking and report opening are replaced through hooks on the views, so no
// desktop program is involved. Expected dates assume that today is 2026-03-15.
class HrScreensTest : public BackofficeTest {
protected:
    void SetUp() override {
        BackofficeTest::SetUp();
        samer = employee("سامر", 2600, "0007");
        odd = employee("<b>Tom & \"Jerry's\"</b>", 1300, "");
        as_role("manager");
    }
    int64_t employee(const std::string& name, double salary, const std::string& biometric_id) {
        return call("add_employee", Json::array(), {{"name", name}, {"salary", salary}, {"biometric_id", biometric_id}})
            .get<int64_t>();
    }
    // Gives a null Json when the employee has no record for the day, so a test can tell an
    // unmarked day from a marked one.
    Json today_record(int64_t id) {
        Json rows = query("SELECT * FROM hr_attendance WHERE employee_id = ? AND date = '2026-03-15'", Json::array({id}));
        return rows.empty() ? Json(nullptr) : rows[0];
    }
    // Clicks the named button of the table row that shows `name`.
    void click_in_row(ui::BackofficeScreen* screen, const char* table_name, const QString& name, const char* button) {
        // The row is matched on the exact text of column 0, then its cell widgets are searched for
        // the button. The function returns right after the click has settled, because a refresh
        // may have replaced the cells the loops were walking.
        auto* table = in<QTableWidget>(screen, table_name);
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 0) && table->item(r, 0)->text() == name) {
                for (int c = 0; c < table->columnCount(); ++c)
                    if (QWidget* cell = table->cellWidget(r, c))
                        if (auto* found = cell->findChild<QPushButton*>(button)) {
                            found->click();
                            settle(screen);
                            return;
                        }
            }
        }
        // A non-fatal failure: the test carries on, so the checks after the call may fail as well.
        ADD_FAILURE() << "no " << button << " in the row of " << ui::utf8(name);
    }
    // Runs `act` on the next modal dialog once it is shown.
    void on_next_dialog(std::function<void(QWidget*)> act) {
        // The zero timer fires once an event loop runs, which is the dialog's own loop when this
        // is called just before the dialog opens. The action is copied into the timer, but
        // whatever it captures by reference must live until then. With no modal dialog active at
        // that moment, the action is not run.
        QTimer::singleShot(0, [act] {
            if (QWidget* dialog = QApplication::activeModalWidget()) act(dialog);
        });
    }
    std::string read_file(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int64_t samer = 0, odd = 0;
};

TEST_F(HrScreensTest, AttendanceButtonsMarkTheShownDay) {
    ui::BackofficeScreen* screen = open_section("attendance");
    ASSERT_NE(screen, nullptr);
    click_in_row(screen, "attendance_table", "سامر", "attendance_check_in");
    Json record = today_record(samer);
    ASSERT_FALSE(record.is_null());
    EXPECT_EQ(record["check_in"], "01:30");  // the clock's local time in the test zone
    EXPECT_EQ(record["source"], "manual");
    click_in_row(screen, "attendance_table", "سامر", "attendance_absent");
    EXPECT_EQ(today_record(samer)["status"], "absent");

    // Marking all overwrites as well as fills in: the first employee goes from absent to present
    // at 08:00, and the second gets a first record.
    in<QPushButton>(screen, "attendance_mark_all")->click();
    settle(screen);
    for (int64_t id : {samer, odd}) {
        EXPECT_EQ(today_record(id)["check_in"], "08:00") << id;
        EXPECT_EQ(today_record(id)["status"], "present") << id;
    }

    // The previous day is empty: every row shows the not-recorded chip.
    in<QPushButton>(screen, "attendance_previous_day")->click();
    settle(screen);
    EXPECT_EQ(in<QLabel>(screen, "attendance_day")->text(), "2026-03-14");
    auto* table = in<QTableWidget>(screen, "attendance_table");
    ASSERT_EQ(table->rowCount(), 2);
    // The chip is a cell widget, not a table item, so its text is read as a Qt property without
    // needing the widget's class.
    EXPECT_EQ(table->cellWidget(0, 1)->property("text").toString(), ui::pair_text("غير مسجل", "Not recorded"));
}

TEST_F(HrScreensTest, CsvImportReadsTheChosenFileAndTheLivePullReportsItsFailure) {
    auto* screen = dynamic_cast<ui::hr::AttendanceView*>(open_section("attendance"));
    ASSERT_NE(screen, nullptr);
    auto file = temp.path() / "terminal.csv";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the import reads it. The code 0007 is the first employee's biometric id, which is how
    // the rows find their owner.
    std::ofstream(file) << "emp_code,log_time,event\n0007,2026-03-15 08:05,in\n0007,2026-03-15 16:45,out\n";
    screen->pick_csv_file = [file] { return QString::fromStdString(file.string()); };
    screen->import_csv();
    settle(screen);
    // Both log rows are kept, under the bare file name without its folder; together they fill one
    // attendance record, whose check-out comes from the 16:45 row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM hr_biometric_logs WHERE source_file = 'terminal.csv'"), 2);
    EXPECT_EQ(today_record(samer)["check_out"], "16:45");

    screen->pull_from_terminal();  // the integration is off on a new store
    settle(screen);
    EXPECT_TRUE(screen->last_pull_message.startsWith(QStringLiteral("⚠️ "))) << ui::utf8(screen->last_pull_message);
}

TEST_F(HrScreensTest, PayrollGeneratesAndMarksPaid) {
    ui::BackofficeScreen* screen = open_section("payroll");
    in<QPushButton>(screen, "payroll_generate")->click();
    settle(screen);
    EXPECT_EQ(count("SELECT COUNT(*) FROM hr_payroll WHERE month = 3 AND year = 2026"), 2);
    EXPECT_EQ(in<QTableWidget>(screen, "payroll_table")->rowCount(), 2);
    click_in_row(screen, "payroll_table", "سامر", "payroll_mark_paid");
    // Joining status and date checks both at once; a missing paid date would make the whole
    // expression NULL and fail the comparison.
    EXPECT_EQ(scalar("SELECT status || ' ' || paid_at FROM hr_payroll WHERE employee_id = ?", Json::array({samer})),
              "paid 2026-03-15");
}

TEST_F(HrScreensTest, PayrollEditRefusesTextAndSavesNumbers) {
    // The slips are created before the section opens, so the table already has a row to edit.
    call("process_payroll", Json::array({3, 2026}));
    ui::BackofficeScreen* screen = open_section("payroll");
    QString refusal;
    // Queued before the edit click further down, which blocks while the dialog is open. The first
    // save is refused and leaves the dialog open with its error, so the same script can correct
    // the fields and save again.
    on_next_dialog([&](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("payroll_bonuses")->setText("abc");
        dialog->findChild<QPushButton*>("save_button")->click();
        refusal = dialog->findChild<QLabel*>("dialog_error")->text();
        dialog->findChild<QLineEdit*>("payroll_bonuses")->setText("100");
        dialog->findChild<QLineEdit*>("payroll_deductions")->setText("50");
        dialog->findChild<QPushButton*>("save_button")->click();
    });
    click_in_row(screen, "payroll_table", "سامر", "payroll_edit");
    EXPECT_EQ(refusal, ui::pair_text("❌ يرجى إدخال قيم عددية صحيحة", "❌ Please enter valid numbers"));
    // Salary 2600 plus bonuses 100 minus deductions 50 gives 2650; the refused text left no trace
    // in the sum.
    EXPECT_DOUBLE_EQ(scalar("SELECT net_salary FROM hr_payroll WHERE employee_id = ?", Json::array({samer})).get<double>(),
                     2650);
}

TEST_F(HrScreensTest, LoansAreApprovedThenRepaidFromTheirRow) {
    int64_t loan = call("add_loan", Json::array({samer, 300})).get<int64_t>();
    ui::BackofficeScreen* screen = open_section("loans");
    // The steps depend on each other: the row's paid button is used after approval, and repayment
    // is stamped with today's date.
    click_in_row(screen, "loans_table", "سامر", "loan_approve");
    EXPECT_EQ(scalar("SELECT status FROM hr_loans WHERE id = ?", Json::array({loan})), "approved");
    click_in_row(screen, "loans_table", "سامر", "loan_paid");
    EXPECT_EQ(scalar("SELECT status || ' ' || repayment_date FROM hr_loans WHERE id = ?", Json::array({loan})),
              "paid 2026-03-15");
}

TEST_F(HrScreensTest, EmployeeFormWalksOnEnterAndSavesFromTheLastField) {
    ui::BackofficeScreen* screen = open_section("employees");
    EXPECT_EQ(in<QTableWidget>(screen, "employees_table")->rowCount(), 2);
    // Lower-case input finds the name containing "Tom", so the filter ignores case. It acts on the
    // text change itself, with no settling needed before the row count.
    in<QLineEdit>(screen, "employee_search")->setText("tom");
    EXPECT_EQ(in<QTableWidget>(screen, "employees_table")->rowCount(), 1);
    in<QLineEdit>(screen, "employee_search")->clear();

    on_next_dialog([](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>("employee_name");
        QTest::keyClick(name, Qt::Key_Return);  // without a name nothing is saved...
        name->setText("هدى");
        dialog->findChild<QLineEdit*>("employee_salary")->setText("1800");
        QTest::keyClick(name, Qt::Key_Return);
        // The focused widget is asked for again on each pass because every Return moves the focus
        // on. The Return on the filled name plus these seven make eight presses, the last of which
        // saves from the final field.
        for (int field = 0; field < 7; ++field) QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    });
    ASSERT_TRUE(screen->show_add_dialog());
    settle(screen);
    Json added = query("SELECT salary, expected_check_in, work_hours_per_day FROM hr_employees WHERE name = 'هدى'");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_DOUBLE_EQ(added[0]["salary"].get<double>(), 1800);
    // The script never touched this field, so the value is the one the form supplied.
    EXPECT_EQ(added[0]["expected_check_in"], "08:00");
    EXPECT_EQ(in<QTableWidget>(screen, "employees_table")->rowCount(), 3);
}

TEST_F(HrScreensTest, ReportsAreWrittenEscapedOrNotAtAll) {
    auto* dashboard = dynamic_cast<ui::hr::HrDashboardView*>(open_section("hr_dashboard"));
    ASSERT_NE(dashboard, nullptr);
    // The opener hook records each page in place of opening it, so the list shows both whether a
    // report was written and where.
    std::vector<std::filesystem::path> opened;
    dashboard->report_opener = [&](const std::filesystem::path& page) {
        opened.push_back(page);
        return true;
    };
    dashboard->print_attendance_report();  // no record today: nothing is written
    dashboard->print_payroll_report();
    settle(dashboard);
    EXPECT_TRUE(opened.empty());

    // One employee is present with markup in the notes, the other is explicitly late, which gives
    // the report both a hostile text and a second status to print.
    call("mark_attendance", Json::array({odd, "2026-03-15"}), {{"check_in", "08:00"}, {"notes", "<script>x</script>"}});
    call("mark_attendance", Json::array({samer, "2026-03-15", "late"}), {{"check_in", "08:40"}});
    call("process_payroll", Json::array({3, 2026}));
    // The records above were made through direct calls, not through the screen, so the dashboard
    // is refreshed before its figures are checked.
    dashboard->refresh();
    dashboard->print_attendance_report();
    // Settling after each report fixes the order of the list: attendance at index 0, payroll at
    // index 1.
    settle(dashboard);
    dashboard->print_payroll_report();
    settle(dashboard);
    EXPECT_EQ(in<QLabel>(dashboard, "hr_total_employees")->text(), "2");
    EXPECT_EQ(in<QLabel>(dashboard, "hr_present_today")->text(), "1");  // a late arrival is not counted

    ASSERT_EQ(opened.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // whatever follows the date in the file name is left open.
    EXPECT_EQ(opened[0].filename().string().rfind("attendance_report_20260315", 0), 0u) << opened[0];
    EXPECT_EQ(opened[1].filename().string().rfind("payroll_report_20260315", 0), 0u) << opened[1];
    std::string attendance = read_file(opened[0]);
    EXPECT_NE(attendance.find("dir=\"rtl\""), std::string::npos);
    // The whole name in escaped form: angle brackets, ampersand, double quotes and apostrophe each
    // become an entity.
    EXPECT_NE(attendance.find("&lt;b&gt;Tom &amp; &quot;Jerry&#39;s&quot;&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(attendance.find("&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(attendance.find("<script>"), std::string::npos);
    EXPECT_NE(attendance.find("تقرير حضور الموظفين - 2026-03-15"), std::string::npos);
    EXPECT_NE(attendance.find("متأخر"), std::string::npos);
    std::string payroll = read_file(opened[1]);
    EXPECT_NE(payroll.find("مسير رواتب الموظفين - شهر 3/2026"), std::string::npos);
    EXPECT_NE(payroll.find("بانتظار الدفع"), std::string::npos);
    EXPECT_EQ(payroll.find("<b>Tom"), std::string::npos);
    // The reports are real files, so the test removes them itself.
    for (const auto& page : opened) std::filesystem::remove(page);
}

}  // namespace
