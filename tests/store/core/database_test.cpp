// Connections per thread, settings, seen messages, pragmas.
#include <gtest/gtest.h>

#include <thread>

#include "store/core/errors.hpp"
#include "store/core/transaction.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using orvessa::testing::StoreTest;

TEST_F(StoreTest, EachThreadHasItsOwnConnectionAndClosingOneLeavesTheOther) {
    Connection* main_connection = &db->get_connection();
    Connection* worker_connection = nullptr;
    std::thread worker([&] {
        worker_connection = &db->get_connection();
        EXPECT_EQ(worker_connection, &db->get_connection());  // same one within the thread
        db->close_connection();
        // A new one after closing, and it works.
        EXPECT_EQ(db->get_connection().scalar("SELECT 7", nullptr)->get<int>(), 7);
    });
    // The join must come before worker_connection is read: it ends the worker's writes, so the
    // comparison below doesn't race with them.
    worker.join();
    // Only the addresses are compared. The worker has closed its connection, so this pointer must
    // not be followed.
    EXPECT_NE(main_connection, worker_connection);
    EXPECT_EQ(main_connection, &db->get_connection());
    EXPECT_EQ(conn().scalar("SELECT 1", nullptr)->get<int>(), 1);
}

TEST_F(StoreTest, ConnectionsUseTheStatedPragmas) {
    EXPECT_EQ(scalar("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(scalar("PRAGMA synchronous"), 1);  // NORMAL
    EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);
    EXPECT_EQ(scalar("PRAGMA busy_timeout"), 5000);
    // A negative cache_size is a size in KiB, not a page count: -20000 asks for about 20 MB.
    EXPECT_EQ(scalar("PRAGMA cache_size"), -20000);
    EXPECT_EQ(scalar("PRAGMA temp_store"), 2);  // MEMORY
}

TEST_F(StoreTest, SettingsReadDefaultsNullsAndWrittenValues) {
    EXPECT_EQ(db->get_setting("missing", "d"), "d");
    EXPECT_EQ(db->get_setting("missing"), std::nullopt);
    db->set_setting("nullable", std::nullopt);
    EXPECT_EQ(db->get_setting("nullable", "d"), std::nullopt);  // a null value is not the default
    db->set_setting("language", "en");
    EXPECT_EQ(db->get_setting("language", "ar"), "en");
    // updated_at is local time in ISO form with microseconds (fixed clock: 01:30 local).
    EXPECT_EQ(scalar("SELECT updated_at FROM settings WHERE key='language'"), "2026-03-15T01:30:00.000000");
}

TEST_F(StoreTest, SeededSettingKeepsTheUsersValueAcrossStarts) {
    EXPECT_EQ(db->get_setting("tax_rate"), "16");
    db->set_setting("tax_rate", "17");
    // Initializing the same store again plays the part of the next start. The seed may fill in a
    // missing tax_rate but must not put 16 back over 17.
    db->initialize();
    EXPECT_EQ(db->get_setting("tax_rate"), "17");
}

TEST_F(StoreTest, SeenMessagesAreMarkedOnceAndIgnoreEmptyKeys) {
    conn().execute("INSERT INTO users (username, password_hash, full_name, role) VALUES ('u', 'x', 'U', 'cashier')",
                   nullptr);
    // The rowid belongs to the connection's latest insert, so it is read before anything else is
    // inserted.
    Json user = conn().last_insert_rowid();
    EXPECT_FALSE(db->has_user_seen_message(user, "founder"));
    db->mark_user_message_seen(user, "founder");
    // The repeated mark must neither fail nor add a row, hence the count of 1 below.
    db->mark_user_message_seen(user, "founder");
    EXPECT_TRUE(db->has_user_seen_message(user, "founder"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM user_seen_messages"), 1);
    // An empty key and a null user are dropped without an error, so the count stays at 1.
    db->mark_user_message_seen(user, "");
    db->mark_user_message_seen(nullptr, "founder");
    EXPECT_FALSE(db->has_user_seen_message(nullptr, "founder"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM user_seen_messages"), 1);
}

class BareStoreTest : public StoreTest {
protected:
    bool initialize_store() const override { return false; }
};

TEST_F(BareStoreTest, SettingsOnABrandNewFilePassTheErrorOn) {
    // The settings table does not exist yet, and that must surface as an error instead of looking
    // like an unset value.
    EXPECT_THROW(db->get_setting("language"), DatabaseError);
}

TEST_F(BareStoreTest, OpeningAConnectionNeverWritesAndInitializeMakesTheIndexes) {
    db->get_connection();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master"), 0);  // pragmas only: not even an index attempt
    EXPECT_EQ(scalar("PRAGMA busy_timeout"), 5000);
    db->initialize();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name='idx_products_low_stock_scan'"), 1);
}
