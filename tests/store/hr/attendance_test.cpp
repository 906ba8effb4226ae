// Attendance marks: lateness after the grace, overtime, and the one record per employee and day.
#include <optional>

#include "store/hr/time_of_day.hpp"
#include "tests/store/hr/hr_fixture.hpp"

namespace orvessa::testing {
namespace {

TEST(TimeOfDay, ReadsPaddedTimesAndIsoTimesOnly) {
    struct Case {
        const char* text;
        std::optional<int> minutes;
    };
    const Case cases[] = {
        {"08:00", 480}, {" 17:30 ", 1050}, {"08:25:59", 505}, {"2026-03-15T09:05:00", 545},
        {"8:00", std::nullopt}, {"", std::nullopt}, {"ab:cd", std::nullopt}, {"0800 ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(hr::minutes_of_day(c.text), c.minutes) << c.text;
}

TEST(PunchTime, TriesEveryExportFormatInOrder) {
    struct Case {
        const char* text;
        const char* stamp;  // empty: refused
    };
    const Case cases[] = {
        {"2026-03-15 08:05:09", "2026-03-15 08:05:09"}, {"2026-03-15 08:05", "2026-03-15 08:05:00"},
        {"2026/3/5 17:00:01", "2026-03-05 17:00:01"},   {"2026/03/05 17:00", "2026-03-05 17:00:00"},
        {"05/03/2026 07:59:00", "2026-03-05 07:59:00"}, {"05/03/2026 07:59", "2026-03-05 07:59:00"},
        {"05-03-2026 07:59:30", "2026-03-05 07:59:30"}, {"05-03-2026 07:59", "2026-03-05 07:59:00"},
        {"2026-02-30 08:00", ""},                       {"2026-03-15 24:00", ""},
        {"2026-03-15", ""},                             {"15.03.2026 08:00", ""},
        {"05/03/26 08:00", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(hr::read_punch_time(c.text).value_or(""), c.stamp) << c.text;
}

class AttendanceTest : public HrTest {
protected:
    void SetUp() override {
        HrTest::SetUp();
        worker = employee("سامر");
    }
    int64_t worker = 0;
};

TEST_F(AttendanceTest, LatenessSubtractsTheGraceAndOvertimeCountsPastTheShift) {
    struct Case {
        const char* check_in;
        const char* check_out;
        double late;
        double overtime;
        const char* status;
    };
    const Case cases[] = {
        {"08:09", nullptr, 0, 0, "present"}, {"08:10", nullptr, 0, 0, "present"},
        {"08:25", nullptr, 15, 0, "late"},   {nullptr, "17:30", 0, 90, "present"},
        {nullptr, "15:00", 0, 0, "present"}, {"8:25", "16:30", 0, 30, "present"},
    };
    int day_of_month = 1;
    for (const Case& c : cases) {
        std::string date = "2026-03-" + std::string(day_of_month < 10 ? "0" : "") + std::to_string(day_of_month);
        ++day_of_month;
        Json kwargs = {{"check_in", c.check_in ? Json(c.check_in) : Json(nullptr)},
                       {"check_out", c.check_out ? Json(c.check_out) : Json(nullptr)}};
        call("mark_attendance", Json::array({worker, date}), kwargs);
        Json row = day(worker, date);
        EXPECT_DOUBLE_EQ(row["late_minutes"].get<double>(), c.late) << date;
        EXPECT_DOUBLE_EQ(row["overtime_minutes"].get<double>(), c.overtime) << date;
        EXPECT_EQ(row["status"], c.status) << date;
    }
}

TEST_F(AttendanceTest, TheGraceAndTheEmployeesShiftAreRead) {
    db->set_setting("hr_late_grace_minutes", "0");
    int64_t night = employee("ليلى", 0, {{"expected_check_in", "22:00"}, {"expected_check_out", "23:00"}});
    call("mark_attendance", Json::array({night, "2026-03-15"}), {{"check_in", "22:05"}, {"check_out", "23:20"}});
    Json row = day(night, "2026-03-15");
    EXPECT_DOUBLE_EQ(row["late_minutes"].get<double>(), 5);
    EXPECT_DOUBLE_EQ(row["overtime_minutes"].get<double>(), 20);
}

TEST_F(AttendanceTest, SecondMarkOverwritesTheDayAndKeepsTheLateCheckIn) {
    call("mark_attendance", Json::array({worker, "2026-03-15"}), {{"check_in", "08:30"}});
    call("mark_attendance", Json::array({worker, "2026-03-15"}), {{"check_out", "17:00"}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM hr_attendance WHERE employee_id = ?", Json::array({worker})), 1);
    Json row = day(worker, "2026-03-15");
    EXPECT_EQ(row["check_in"], "08:30");
    EXPECT_EQ(row["check_out"], "17:00");
    EXPECT_DOUBLE_EQ(row["late_minutes"].get<double>(), 20);
    EXPECT_DOUBLE_EQ(row["overtime_minutes"].get<double>(), 60);
    EXPECT_EQ(row["status"], "late");

    // Marked absent, the day keeps its times but carries no minutes into payroll.
    call("mark_attendance", Json::array({worker, "2026-03-15", "absent"}));
    row = day(worker, "2026-03-15");
    EXPECT_EQ(row["status"], "absent");
    EXPECT_EQ(row["check_in"], "08:30");
    EXPECT_DOUBLE_EQ(row["late_minutes"].get<double>(), 0);
}

TEST_F(AttendanceTest, GivenMinuteCountsWinOverComputedOnes) {
    call("mark_attendance", Json::array({worker, "2026-03-15"}),
         {{"check_in", "08:00"}, {"late_minutes", 7}, {"overtime_minutes", 3}});
    Json row = day(worker, "2026-03-15");
    EXPECT_DOUBLE_EQ(row["late_minutes"].get<double>(), 7);
    EXPECT_EQ(row["status"], "late");
    EXPECT_DOUBLE_EQ(row["overtime_minutes"].get<double>(), 3);
}

TEST_F(AttendanceTest, BadInputIsRefusedAndWritesNothing) {
    struct Case {
        Json args;
        const char* code;
    };
    const Case cases[] = {
        {Json::array({worker, "2026-02-30"}), "invalid_date"},
        {Json::array({worker, "2026-03-15", "holiday"}), "invalid_attendance_status"},
        {Json::array({worker + 99, "2026-03-15"}), "employee_not_found"},
    };
    for (const Case& c : cases) {
        try {
            call("mark_attendance", c.args);
            ADD_FAILURE() << c.code;
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM hr_attendance"), 0);
}

TEST_F(AttendanceTest, ListsWithTheEmployeesName) {
    int64_t other = employee("هدى");
    call("mark_attendance", Json::array({worker, "2026-03-15"}), {{"check_in", "08:00"}});
    call("mark_attendance", Json::array({other, "2026-03-14"}), {{"check_in", "08:00"}});
    Json today = call("get_attendance", Json::array({"2026-03-15"}));
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0]["employee_name"], "سامر");
    EXPECT_EQ(call("get_attendance", Json::array({nullptr, other})).size(), 1u);
}

}  // namespace
}  // namespace orvessa::testing
