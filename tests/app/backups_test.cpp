// Start-up and exit backups: every policy, retention, the fallback folder and consistency under WAL.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/backups.hpp"
#include "store/core/sqlite.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using orvessa::testing::StoreTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Runs start-up and exit backups on a temporary store and judges them by the returned outcome and
// the files left in the folder. The policy comes from the "auto_backup_interval" setting and the
// time from test_clock, so a case sets the policy, calls the backup and advances the clock to
// reach another day or another file name. File names carry the local time to the second. The
// folder listing is sorted because directory iteration has no fixed order and the cases compare
// first and last names.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Date and time have a fixed width in the names, so within one prefix this order is also
    // oldest to newest. The upper-case "FALLBACK_" sorts before the lower-case names.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// One row of the policy table: the policy, the recorded date of the last backup, and whether a
// backup is due on 2026-03-15.
struct DueCase {
    const char* policy;
    const char* last;
    bool due;
};

class BackupDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(BackupDue, FollowsThePolicy) {
    const auto& c = GetParam();
    EXPECT_EQ(auto_backup_due(c.policy, c.last, "2026-03-15"), c.due) << c.policy << " " << c.last;
}

// For "weekly", 9 March is six days back and not due, while 8 March is seven and due. A text that
// is no real date, such as 30 February, counts like an empty one: due. An unknown policy is not
// due even without an earlier backup.
INSTANTIATE_TEST_SUITE_P(Policies, BackupDue,
                         ::testing::Values(DueCase{"startup", "2026-03-15", true},
                                           DueCase{"daily", "2026-03-15", false},
                                           DueCase{"daily", "2026-03-14", true},
                                           DueCase{"daily", "", true},
                                           DueCase{"weekly", "", true},
                                           DueCase{"weekly", "not a date", true},
                                           DueCase{"weekly", "2026-02-30", true},
                                           DueCase{"weekly", "2026-03-09", false},
                                           DueCase{"weekly", "2026-03-08", true},
                                           DueCase{"on_close", "", false},
                                           DueCase{"disabled", "", false},
                                           DueCase{"hourly", "", false}));

TEST_F(StoreTest, DailyPolicyBacksUpOncePerLocalDay) {
    fs::path folder = temp.path() / "backups";
    ASSERT_TRUE(perform_auto_backup(*db));  // default policy "daily", default folder
    // 01:30 becomes 02:30 on the same local day, so the second call makes nothing.
    test_clock->advance(1h);
    EXPECT_FALSE(perform_auto_backup(*db));
    // The fixed clock is 01:30 local: the local date, not the UTC one, is recorded.
    EXPECT_EQ(db->get_setting("last_backup_date"), "2026-03-15");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"orvessa_auto_backup_20260315_013000.db"});
    test_clock->advance(24h);
    EXPECT_TRUE(perform_auto_backup(*db));
    EXPECT_EQ(names_in(folder).size(), 2u);
}

TEST_F(StoreTest, DisabledAndOnClosePoliciesMakeNoStartupBackup) {
    for (const char* policy : {"disabled", "on_close"}) {
        db->set_setting("auto_backup_interval", policy);
        EXPECT_FALSE(perform_auto_backup(*db)) << policy;
    }
    // The clock has not moved, so this is the name a start-up backup would have had.
    EXPECT_FALSE(fs::exists(temp.path() / "backups" / "orvessa_auto_backup_20260315_013000.db"));
}

TEST_F(StoreTest, RetentionKeepsTheTenNewestAndEveryFallbackCopy) {
    // "startup" makes every call due; under the default "daily" the second pass of the loop would
    // return nothing.
    db->set_setting("auto_backup_interval", "startup");
    fs::path folder = temp.path() / "backups";
    fs::create_directories(folder);
    // Dated 2020, this copy is older than all the others, so it would be the first to go if
    // retention counted it.
    std::ofstream(folder / "FALLBACK_orvessa_auto_backup_20200101_000000.db") << "x";
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(perform_auto_backup(*db));
        // The name resolves to one second, so each pass needs its own. Eleven passes give 013000
        // to 013010, and dropping the oldest leaves ten.
        test_clock->advance(1s);
    }
    auto names = names_in(folder);
    ASSERT_EQ(names.size(), 11u);  // ten automatic ones and the fallback copy
    EXPECT_EQ(names.front(), "FALLBACK_orvessa_auto_backup_20200101_000000.db");
    EXPECT_EQ(names[1], "orvessa_auto_backup_20260315_013001.db");  // the oldest (…013000) went
    EXPECT_EQ(names.back(), "orvessa_auto_backup_20260315_013010.db");
}

TEST_F(StoreTest, UnusableBackupFolderFallsBackBesideTheDatabaseAndRaisesTheAlert) {
    // A regular file where a parent folder is needed makes the configured path impossible to
    // create, whatever rights the test runs with.
    std::ofstream(temp.path() / "not_a_folder") << "file";
    db->set_setting("backup_path", (temp.path() / "not_a_folder" / "backups").string());
    auto outcome = perform_auto_backup(*db);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->used_fallback);
    EXPECT_EQ(outcome->file, temp.path() / "backups" / "FALLBACK_orvessa_auto_backup_20260315_013000.db");
    EXPECT_TRUE(fs::exists(outcome->file));
    EXPECT_EQ(db->get_setting("backup_path_alert"), "1");
}

TEST_F(StoreTest, RelativeBackupPathIsUnderTheDatabaseFolderAndLeavesNoWriteTest) {
    db->set_setting("backup_path", "copies/daily");
    ASSERT_TRUE(perform_auto_backup(*db));
    EXPECT_EQ(names_in(temp.path() / "copies" / "daily").size(), 1u);  // no .write_test left behind
}

TEST_F(StoreTest, BackupHoldsRowsStillInTheWriteAheadLogAndPassesIntegrityCheck) {
    // Another thread's connection commits rows that stay in the WAL (no checkpoint yet).
    std::thread writer([&] {
        Connection& other = db->get_connection();
        // Stops this connection from moving committed pages into the main file by itself, which
        // would empty the case of its point.
        other.exec("PRAGMA wal_autocheckpoint=0");
        other.exec("BEGIN IMMEDIATE");
        for (int i = 0; i < 200; ++i)
            other.execute("INSERT INTO categories (name) VALUES (?)", Json::array({"wal-" + std::to_string(i)}));
        other.exec("COMMIT");
    });
    writer.join();
    // Proves the starting condition: the log has content, so copying the main file alone could
    // miss committed rows.
    ASSERT_GT(fs::file_size(temp.path() / "store.db-wal"), 0u);
    db->set_setting("auto_backup_interval", "startup");
    auto outcome = perform_auto_backup(*db);
    ASSERT_TRUE(outcome);

    // Opened as a database of its own, so the counts below come from the backup and not from the
    // live store.
    Connection copy(outcome->file.string());
    EXPECT_EQ(copy.scalar("PRAGMA integrity_check", nullptr), "ok");
    EXPECT_EQ(copy.scalar("SELECT COUNT(*) FROM categories WHERE name LIKE 'wal-%'", nullptr), 200);
    // The log may be absent or empty. The existence check comes first because file_size throws for
    // a missing file.
    EXPECT_FALSE(fs::exists(outcome->file.string() + "-wal") && fs::file_size(outcome->file.string() + "-wal") > 0);
}

TEST_F(StoreTest, ExitBackupOnlyUnderOnCloseAndKeepsFive) {
    EXPECT_FALSE(perform_exit_backup(*db));  // "daily" by default
    db->set_setting("auto_backup_interval", "on_close");
    // Seven backups get the seconds 00 to 06; keeping five leaves 02 to 06, hence the first name
    // below.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(perform_exit_backup(*db));
        test_clock->advance(1s);
    }
    auto names = names_in(temp.path() / "backups");
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names.front(), "orvessa_exit_backup_20260315_013002.db");
}
