// The write guard: nested joins, rollback of everything on error, commit=false steps, busy writers.
#include <gtest/gtest.h>

#include <thread>

#include "store/core/errors.hpp"
#include "store/core/transaction.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using orvessa::testing::StoreTest;

namespace {

// A step that, like the product's composed writers, takes a commit flag.
void add_category(Database& db, const std::string& name, bool commit) {
    // With commit=false the guard leaves the transaction open after tx.commit(). Inside an outer
    // guard the flag makes no difference, because the step only joins.
    WriteTransaction tx(db, commit);
    db.get_connection().execute("INSERT INTO categories (name) VALUES (?)", Json::array({name}));
    tx.commit();
}

int64_t categories_named(StoreTest*, Connection& c, const std::string& name) {
    return c.scalar("SELECT COUNT(*) FROM categories WHERE name = ?", Json::array({name}))->get<int64_t>();
}

}  // namespace

TEST_F(StoreTest, NestedStepsJoinAndCommitOnceAtTheOutermostLevel) {
    {
        WriteTransaction outer(*db);
        add_category(*db, "a", false);
        add_category(*db, "b", true);  // joins: must not commit the outer work early
        EXPECT_TRUE(conn().in_transaction());
        // Another connection sees nothing yet.
        std::thread reader([&] { EXPECT_EQ(categories_named(this, db->get_connection(), "a"), 0); });
        // The reader must finish before outer.commit(); otherwise it could see the committed row
        // and the count of 0 would depend on timing.
        reader.join();
        outer.commit();
    }
    EXPECT_FALSE(conn().in_transaction());
    EXPECT_EQ(categories_named(this, conn(), "a"), 1);
    EXPECT_EQ(categories_named(this, conn(), "b"), 1);
}

// The exception leaves the inner block, so the outer guard is destroyed before the catch body
// runs, and that undoes both rows, including "y", whose step had asked to commit.
TEST_F(StoreTest, AnErrorRollsBackEveryStepOfTheTransaction) {
    try {
        WriteTransaction outer(*db);
        add_category(*db, "x", false);
        add_category(*db, "y", true);
        throw UserError("refused");
    } catch (const UserError&) {
    }
    EXPECT_FALSE(conn().in_transaction());
    EXPECT_EQ(categories_named(this, conn(), "x"), 0);
    EXPECT_EQ(categories_named(this, conn(), "y"), 0);
}

TEST_F(StoreTest, AStepWithCommitFalseOnABareConnectionLeavesTheTransactionToItsCaller) {
    add_category(*db, "pending", false);
    EXPECT_TRUE(conn().in_transaction());
    // No guard owns the open transaction any more, so the test ends it by hand, and the rollback
    // also removes the row.
    conn().exec("ROLLBACK");
    EXPECT_EQ(categories_named(this, conn(), "pending"), 0);
}

TEST_F(StoreTest, DurableCommitRestoresTheNormalSafetyLevel) {
    {
        WriteTransaction tx(*db, true, Durability::Full);
        EXPECT_EQ(scalar("PRAGMA synchronous"), 2);  // FULL while the document commits
        add_category(*db, "durable", false);
        tx.commit();
    }
    // 1 is SQLite's NORMAL. SQLite refuses to change this level inside a transaction, so the guard
    // can restore it only once the commit is done.
    EXPECT_EQ(scalar("PRAGMA synchronous"), 1);
    EXPECT_EQ(categories_named(this, conn(), "durable"), 1);
}

TEST_F(StoreTest, AWriterBlockedPastTheBusyTimeoutFailsCleanly) {
    conn().exec("PRAGMA busy_timeout=200");  // keep the test short; the rule is the same at 5 s
    // The guard takes the write lock when it is constructed, so the other thread already fails in
    // its own constructor, before any statement runs.
    WriteTransaction holder(*db);
    add_category(*db, "held", false);
    std::string error;
    std::thread writer([&] {
        Connection& other = db->get_connection();
        // SQLite keeps busy_timeout per connection, so the value set on the holder's connection
        // does not apply here.
        other.exec("PRAGMA busy_timeout=200");
        try {
            WriteTransaction tx(other);
            FAIL() << "the lock should be busy";
        } catch (const DatabaseBusy& busy) {
            error = busy.what();
        }
        EXPECT_FALSE(other.in_transaction());  // nothing half-open
    });
    // The thread writes error, and joining it first makes the read below free of a race.
    writer.join();
    EXPECT_EQ(error, "database is busy");
    // The failed writer must not disturb the holder, whose work still commits.
    holder.commit();
    EXPECT_EQ(categories_named(this, conn(), "held"), 1);
}
