// Biometric CSV import: column aliases, employee matching, duplicates, and the logs reduced to attendance.
#include <fstream>

#include "tests/store/hr/hr_fixture.hpp"

namespace orvessa::testing {
namespace {

class BiometricImportTest : public HrTest {
protected:
    Json import_text(const std::string& csv) {
        return call("import_biometric_logs_from_csv_text", Json::array({csv, "terminal.csv"}));
    }
};

TEST_F(BiometricImportTest, ImportsPunchesAndBuildsOneDayPerEmployee) {
    int64_t rana = employee("رنا", 0, {{"biometric_id", "0007"}});
    const std::string csv =
        "\xEF\xBB\xBF Emp_Code ,Log_Time,Action\r\n"
        "0007,2026-03-10 08:25:00,IN\r\n"
        "0007,10/03/2026 17:30,out\r\n"
        "0007,2026-03-11 08:00:00,\r\n"
        "unknown,2026-03-11 08:00:00,in\r\n"
        "0007,not a time,in\r\n"
        ",2026-03-11 09:00:00,in\r\n";
    Json result = import_text(csv);
    EXPECT_EQ(result["inserted"], 3);
    EXPECT_EQ(result["skipped"], 3);
    EXPECT_EQ(result["from_date"], "2026-03-10");
    EXPECT_EQ(result["to_date"], "2026-03-11");
    EXPECT_EQ(query("SELECT event_type FROM hr_biometric_logs ORDER BY log_time"),
              Json::parse(R"([{"event_type":"in"},{"event_type":"out"},{"event_type":"auto"}])"));
    EXPECT_EQ(scalar("SELECT DISTINCT source_file FROM hr_biometric_logs"), "terminal.csv");

    Json full_day = day(rana, "2026-03-10");
    EXPECT_EQ(full_day["check_in"], "08:25");
    EXPECT_EQ(full_day["check_out"], "17:30");
    EXPECT_EQ(full_day["status"], "late");
    EXPECT_EQ(full_day["source"], "biometric");
    EXPECT_DOUBLE_EQ(full_day["overtime_minutes"].get<double>(), 90);
    // A single punch gives a check-in only.
    Json single = day(rana, "2026-03-11");
    EXPECT_EQ(single["check_in"], "08:00");
    EXPECT_TRUE(single["check_out"].is_null());
}

TEST_F(BiometricImportTest, TheSameFileTwiceInsertsNothing) {
    employee("رنا", 0, {{"biometric_id", "5"}});
    const std::string csv = "employee_id,timestamp\n5,2026-03-10 08:00\n5,2026-03-10 16:00\n";
    EXPECT_EQ(import_text(csv)["inserted"], 2);
    Json again = import_text(csv);
    EXPECT_EQ(again["inserted"], 0);
    EXPECT_EQ(again["skipped"], 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM hr_biometric_logs"), 2);
}

TEST_F(BiometricImportTest, MatchesByBiometricIdFirstThenByEmployeeNumber) {
    int64_t first = employee("أحمد");
    for (int i = 0; i < 5; ++i) employee("موظف " + std::to_string(i));
    int64_t seventh = employee("سابع");
    ASSERT_EQ(seventh, first + 6);
    std::string number = std::to_string(seventh);
    std::string padded = std::string(4 - number.size(), '0') + number;  // "0007" style
    const std::string csv = "code,datetime\n" + padded + ",2026-03-10 08:00\n";

    import_text(csv);
    EXPECT_EQ(scalar("SELECT employee_id FROM hr_biometric_logs"), seventh);

    int64_t holder = employee("صاحب الرقم", 0, {{"biometric_id", padded}});
    import_text("code,datetime\n" + padded + ",2026-03-11 08:00\n");
    EXPECT_EQ(scalar("SELECT employee_id FROM hr_biometric_logs WHERE log_time LIKE '2026-03-11%'"), holder);

    // A deactivated employee is never matched.
    call("delete_employee", Json::array({holder}));
    call("delete_employee", Json::array({seventh}));
    Json none = import_text("code,datetime\n" + padded + ",2026-03-12 08:00\n");
    EXPECT_EQ(none["inserted"], 0);
    EXPECT_EQ(none["skipped"], 1);
}

TEST_F(BiometricImportTest, AFileWithoutTheNeededColumnsSkipsEveryRow) {
    employee("رنا", 0, {{"biometric_id", "1"}});
    Json result = import_text("name,when\n1,2026-03-10 08:00\n1,2026-03-10 09:00\n");
    EXPECT_EQ(result["inserted"], 0);
    EXPECT_EQ(result["skipped"], 2);
    EXPECT_TRUE(result["from_date"].is_null());
}

TEST_F(BiometricImportTest, PathImportReadsALocalFileAndRefusesAMissingOne) {
    employee("رنا", 0, {{"biometric_id", "9"}});
    auto path = temp.path() / "export.csv";
    std::ofstream(path) << "biometric_id,time\n9,2026-03-10 08:00\n";
    Json result = call("import_biometric_logs_from_csv", Json::array({path.string(), "3"}));
    EXPECT_EQ(result["inserted"], 1);
    EXPECT_EQ(scalar("SELECT source_file || '/' || device_id FROM hr_biometric_logs"), "export.csv/3");
    try {
        call("import_biometric_logs_from_csv", Json::array({(temp.path() / "missing.csv").string()}));
        ADD_FAILURE();
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "file_unreadable");
    }
}

TEST_F(BiometricImportTest, SyncRebuildsOnlyTheGivenRange) {
    int64_t rana = employee("رنا", 0, {{"biometric_id", "1"}});
    import_text("code,time\n1,2026-03-10 08:00\n1,2026-03-11 08:00\n");
    conn().execute("DELETE FROM hr_attendance", Json::array());
    EXPECT_EQ(call("sync_biometric_logs_to_attendance", Json::array({"2026-03-11", "2026-03-11"})), 1);
    EXPECT_TRUE(day(rana, "2026-03-10").is_null());
    EXPECT_EQ(day(rana, "2026-03-11")["notes"], "Biometric sync");
}

}  // namespace
}  // namespace orvessa::testing
