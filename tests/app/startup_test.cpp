// Start-up services: single instance, workstation identifier, error log, synchronisation interval.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/crash_reporter.hpp"
#include "app/single_instance.hpp"
#include "app/startup.hpp"
#include "app/workstation_id.hpp"
#include "store/core/database.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using namespace orvessa::testing;
namespace fs = std::filesystem;

namespace {
// Checks the start-up services, partly by running the built program as a child process and partly
// by calling them directly. The child gets its temporary and data folders through the environment,
// all inside a TempDir, and is judged by its status, its output and the files it leaves. The
// reporter from get_reporter() and the clock given to set_clock outlive a single test, so a case
// that changes them has to reset them at its end. Logs are read whole so that a record can be
// matched across its line breaks.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    // A file that cannot be opened gives an empty string, so a missing log shows up as a failed
    // search.
    buffer << in.rdbuf();
    return buffer.str();
}
}  // namespace

TEST(SingleInstance, SecondProgramExitsAtOnceSilentlyWithStatusZero) {
    TempDir temp;
    fs::create_directories(temp.path() / "tmp");
    // The child finds this lock only because its TMPDIR is the same folder and the file name is
    // the one it uses.
    auto lock = SingleInstanceLock::acquire(temp.path() / "tmp" / "orvessa_pos.lock");
    ASSERT_TRUE(lock);
    EXPECT_FALSE(SingleInstanceLock::acquire(temp.path() / "tmp" / "orvessa_pos.lock"));  // even in-process

    // The window closes itself once its first screen is up, so the program ends on its own.
    std::string env = "TMPDIR='" + (temp.path() / "tmp").string() + "' LOCALAPPDATA='" + temp.path().string() +
                      "' QT_QPA_PLATFORM=offscreen ORVESSA_EXIT_AFTER_STARTUP=1 ";
    auto second = run_command(env + "'" + (build_dir() / "app" / "orvessa").string() + "'", temp.path());
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    EXPECT_FALSE(fs::exists(temp.path() / "OrvesaPOS" / "orvesa_pos.db"));  // it touched nothing

    // The same command now starts normally, which shows that the lock, and not the environment,
    // ended the second program.
    lock.reset();
    auto first = run_command(env + "'" + (build_dir() / "app" / "orvessa").string() + "'", temp.path());
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_TRUE(fs::exists(temp.path() / "OrvesaPOS" / "orvesa_pos.db"));
    EXPECT_NE(first.out.find("Database: " + (temp.path() / "OrvesaPOS" / "orvesa_pos.db").string()), std::string::npos);
    // The log is under "OrvessaPOS" while the store is under "OrvesaPOS". The two spellings are
    // separate folders, so neither path can be changed to match the other here.
    EXPECT_NE(slurp(temp.path() / "OrvessaPOS" / "logs" / "errors.log").find("✅ تشغيل النظام | الجهاز: "),
              std::string::npos);
}

TEST(DataDir, AGivenFolderIsTheWholeStoreAndTheDefaultFolderGetsNoEmptyStore) {
    TempDir temp;
    fs::create_directories(temp.path() / "tmp");
    fs::path folder = temp.path() / "shop";
    // The default location is pointed at "appdata", away from "shop", so a store created there by
    // mistake would be noticed.
    std::string env = "TMPDIR='" + (temp.path() / "tmp").string() + "' LOCALAPPDATA='" + (temp.path() / "appdata").string() +
                      "' QT_QPA_PLATFORM=offscreen ORVESSA_EXIT_AFTER_STARTUP=1 ";
    auto run = run_command(env + "'" + (build_dir() / "app" / "orvessa").string() + "' --data-dir '" + folder.string() + "'",
                           temp.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(folder / "orvesa_pos.db"));
    EXPECT_FALSE(fs::exists(temp.path() / "appdata" / "OrvesaPOS" / "orvesa_pos.db"));
    EXPECT_EQ(run.out.find("Failed to launch customer display"), std::string::npos) << run.out;
}

// The launcher reads the switch from the store it is given: a store without it, or no store at all, starts
// nothing (and makes no file); a store with it switched on tries to start the display program.
TEST(CustomerDisplayLauncher, ReadsTheSwitchFromTheGivenStore) {
    TempDir temp;
    fs::path missing = temp.path() / "none" / "orvesa_pos.db";
    fs::path off = temp.path() / "off.db", on = temp.path() / "on.db";
    // Both stores are fully set up and differ only in the switch. Each Database is destroyed at
    // the end of its pass, before the launcher reads the file.
    for (const fs::path& path : {off, on}) {
        Database db(path.string());
        db.initialize();
        if (path == on) db.set_setting("customer_display_enabled", "1");
    }
    // Returns what the launcher printed, since its message on standard output is how an attempt to
    // start the display is seen here.
    auto launched = [](const fs::path& path) {
        ::testing::internal::CaptureStdout();
        launch_customer_display_if_enabled(path);
        return ::testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(launched(missing), "");
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(launched(off), "");
    // No display program sits beside the test binary, so trying to start it is reported.
    EXPECT_NE(launched(on).find("Failed to launch customer display: cannot start"), std::string::npos);
}

TEST(WorkstationId, IsStableAcrossStartsAndUniquePerFolder) {
    TempDir a, b;
    std::string first = workstation_id(a.path());
    // The length includes the "WS-" prefix, which leaves 16 characters for the rest.
    EXPECT_EQ(first.size(), 19u);
    EXPECT_EQ(first.rfind("WS-", 0), 0u);
    // A second call with the same folder stands for the next start and must give the same
    // identifier.
    EXPECT_EQ(workstation_id(a.path()), first);
    EXPECT_NE(workstation_id(b.path()), first);
}

TEST(SyncInterval, IsReadAsANumberAndClamped) {
    // The limits are 5 and 120 seconds: 2 is raised to 5, 500 is lowered to 120 and 30 stays. Text
    // that is no number and a missing value both give 8.
    EXPECT_EQ(sync_interval_seconds(std::string("2")), 5);
    EXPECT_EQ(sync_interval_seconds(std::string("500")), 120);
    EXPECT_EQ(sync_interval_seconds(std::string("x")), 8);
    EXPECT_EQ(sync_interval_seconds(std::string("30")), 30);
    EXPECT_EQ(sync_interval_seconds(std::nullopt), 8);
}

TEST(CrashReporter, WritesRecordsInTheStatedFormat) {
    TempDir temp;
    // A fixed time makes the timestamp in the first record predictable.
    set_clock(std::make_shared<FixedClock>(fixed_test_time()));
    CrashReporter& reporter = get_reporter();
    reporter.set_log_folder(temp.path() / "logs");
    reporter.report_startup();
    try {
        throw std::runtime_error("drawer jammed");
    } catch (...) {
        // Called inside the handler, where the current exception can still be reached; its type
        // and text are logged in place of the message passed in.
        reporter.report_error("ignored when an exception is being handled", "POS add to cart");
    }
    reporter.report_error("plain failure", "Sync");
    std::string log = slurp(temp.path() / "logs" / "errors.log");
    // Searching backwards from position 0 can only match at the very start, so this also proves
    // that nothing precedes the first record.
    EXPECT_EQ(log.rfind("--- 2026-03-15 01:30:00 ---\n✅ تشغيل النظام | الجهاز: ", 0), 0u);
    EXPECT_NE(log.find("CONTEXT: POS add to cart\nERROR: Traceback"), std::string::npos);
    EXPECT_NE(log.find("std::runtime_error: drawer jammed"), std::string::npos);
    EXPECT_NE(log.find("CONTEXT: Sync\nERROR: plain failure\n\n"), std::string::npos);
    EXPECT_NE(log.find("DEVICE: "), std::string::npos);
    // Both are shared by the whole process: without this, later tests would go on using this
    // test's folder and its fixed time.
    reporter.set_log_folder({});
    set_clock(nullptr);
}

TEST(CrashReporter, AnUnwritableLogIsReportedOnTheConsoleOnly) {
    TempDir temp;
    // A regular file in place of the parent folder makes it impossible to create "logs" under it.
    std::ofstream(temp.path() / "file") << "x";
    get_reporter().set_log_folder(temp.path() / "file" / "logs");
    ::testing::internal::CaptureStdout();
    get_reporter().report_startup();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("CRASH_REPORTER: Local log failed: ", 0), 0u);
    get_reporter().set_log_folder({});
}
