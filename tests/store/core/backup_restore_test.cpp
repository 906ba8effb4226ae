// Backups and restores of the live store: a round trip, refused files, and a restore while another thread has
// written to the write-ahead log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "store/core/backup.hpp"
#include "store/core/errors.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

namespace fs = std::filesystem;

class BackupRestoreTest : public StockedSalesTest {
protected:
    int64_t invoices() { return scalar("SELECT COUNT(*) FROM invoices").get<int64_t>(); }
    fs::path folder() { return temp.path() / "copies"; }
    std::vector<fs::path> safety_copies() {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(fs::path(db->db_path()).parent_path()))
            if (entry.path().filename().string().find("_before_restore_") != std::string::npos) found.push_back(entry.path());
        return found;
    }
    void expect_sound(Connection& connection) {
        EXPECT_EQ(connection.scalar("PRAGMA integrity_check", Json::array())->get<std::string>(), "ok");
    }
    void expect_refused(const fs::path& file) {
        const int64_t before = invoices();
        try {
            restore_from_file(*db, file);
            ADD_FAILURE() << file << " was restored";
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), "not_a_store_backup") << error.what();
        }
        EXPECT_EQ(invoices(), before);
        EXPECT_TRUE(safety_copies().empty());
    }
};

TEST_F(BackupRestoreTest, RestoringABackupDropsLaterSalesAndKeepsTheReplacedStoreBesideIt) {
    sale(Json::array({line(tea, 2, 10)}), 20);
    fs::path copy = create_backup(*db, folder());
    const Json entries_at_backup = scalar("SELECT COUNT(*) FROM journal_entries");
    EXPECT_EQ(copy.filename().string().rfind("orvessa_backup_", 0), 0u);
    sale(Json::array({line(tea, 3, 10)}), 30);
    sale(Json::array({line(tea, 1, 10)}), 10);
    ASSERT_EQ(invoices(), 3);

    RestoreOutcome outcome = restore_from_file(*db, copy);
    EXPECT_EQ(invoices(), 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", Json::array({tea})).get<double>(), 48);
    expect_sound(conn());
    // The books of the restored store balance (each entry is checked whole by the fixture's invariants too).
    EXPECT_NEAR(scalar("SELECT COALESCE(SUM(debit) - SUM(credit), 0) FROM journal_entry_lines").get<double>(), 0, 0.0001);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries"), entries_at_backup);

    ASSERT_EQ(safety_copies().size(), 1u);
    EXPECT_EQ(outcome.safety_copy, safety_copies()[0]);
    Connection before(outcome.safety_copy.string());
    EXPECT_EQ(before.scalar("SELECT COUNT(*) FROM invoices", Json::array())->get<int64_t>(), 3);
    // The store goes on working after the restore: the next sale takes the next free number.
    sale(Json::array({line(tea, 1, 10)}), 10);
    EXPECT_EQ(invoices(), 2);
}

TEST_F(BackupRestoreTest, FilesThatAreNotSoundStoresAreRefusedAndChangeNothing) {
    sale(Json::array({line(tea, 2, 10)}), 20);
    fs::create_directories(folder());
    const fs::path text = folder() / "notes.db";
    std::ofstream(text) << "this is not a database\n";
    const fs::path good = create_backup(*db, folder());
    const fs::path truncated = folder() / "truncated.db";
    fs::copy_file(good, truncated);
    fs::resize_file(truncated, fs::file_size(good) / 2);
    const fs::path foreign = folder() / "foreign.db";
    Connection(foreign.string()).exec("CREATE TABLE notes (body TEXT)");

    for (const fs::path& file : {text, truncated, foreign, folder() / "missing.db"}) expect_refused(file);
    sale(Json::array({line(tea, 1, 10)}), 10);  // the store still takes sales
    EXPECT_EQ(invoices(), 2);
}

TEST_F(BackupRestoreTest, ARestoreWhileAnotherThreadHoldsWrittenLogPagesNeverMixesThemIn) {
    sale(Json::array({line(tea, 2, 10)}), 20);
    const fs::path copy = create_backup(*db, folder());
    // Another thread's connection writes (its pages stay in the write-ahead log) and stays open over the restore.
    std::promise<void> written, restored;
    std::future<int64_t> seen_by_writer = std::async(std::launch::async, [&] {
        db->get_connection().exec("PRAGMA wal_autocheckpoint=0");
        for (int i = 0; i < 3; ++i) sale(Json::array({line(tea, 1, 10)}), 10);
        written.set_value();
        restored.get_future().wait();
        return db->get_connection().scalar("SELECT COUNT(*) FROM invoices", Json::array())->get<int64_t>();
    });
    written.get_future().wait();
    EXPECT_EQ(invoices(), 4);  // no ASSERT here: the writer must be let go whatever happens
    EXPECT_GT(fs::file_size(db->db_path() + "-wal"), 0u);

    restore_from_file(*db, copy);
    restored.set_value();
    EXPECT_EQ(invoices(), 1);
    // Every connection, the writer's old one or a new one, sees the restored store alone.
    EXPECT_EQ(seen_by_writer.get(), 1);
    Connection fresh(db->db_path());
    EXPECT_EQ(fresh.scalar("SELECT COUNT(*) FROM invoices", Json::array())->get<int64_t>(), 1);
    expect_sound(fresh);
}

TEST_F(BackupRestoreTest, TheRestoreOperationTakesOnlyABackupOfTheFolderByName) {
    db->set_setting("backup_path", folder().string());
    Json made = call("create_backup");
    const std::string name = fs::path(made["path"].get<std::string>()).filename().string();
    EXPECT_EQ(call("list_backups")["files"], Json::array({name}));
    for (const std::string& bad : {std::string("../") + name, (folder() / name).string(), std::string("other.db")})
        EXPECT_THROW(call("restore_backup", Json::array({bad})), UserError) << bad;
    sale(Json::array({line(tea, 1, 10)}), 10);
    EXPECT_TRUE(call("restore_backup", Json::array({name}))["ok"].get<bool>());
    EXPECT_EQ(invoices(), 0);
}

}  // namespace
}  // namespace orvessa::testing
