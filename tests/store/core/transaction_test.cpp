// The write guard: nested joins, rollback of everything on error, ownership by state, busy writers.
#include <gtest/gtest.h>

#include <thread>

#include "store/core/errors.hpp"
#include "store/core/transaction.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using orvessa::testing::StoreTest;

namespace {

// A step that, like the product's composed writers, joins whatever transaction is open.
void add_category(Database& db, const std::string& name) {
    WriteTransaction tx(db);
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
        add_category(*db, "a");
        add_category(*db, "b");  // joins: must not commit the outer work early
        EXPECT_TRUE(conn().in_transaction());
        // Another connection sees nothing yet.
        std::thread reader([&] { EXPECT_EQ(categories_named(this, db->get_connection(), "a"), 0); });
        reader.join();
        outer.commit();
    }
    EXPECT_FALSE(conn().in_transaction());
    EXPECT_EQ(categories_named(this, conn(), "a"), 1);
    EXPECT_EQ(categories_named(this, conn(), "b"), 1);
}

TEST_F(StoreTest, AnErrorRollsBackEveryStepOfTheTransaction) {
    try {
        WriteTransaction outer(*db);
        add_category(*db, "x");
        add_category(*db, "y");
        throw UserError("refused");
    } catch (const UserError&) {
    }
    EXPECT_FALSE(conn().in_transaction());
    EXPECT_EQ(categories_named(this, conn(), "x"), 0);
    EXPECT_EQ(categories_named(this, conn(), "y"), 0);
}

TEST_F(StoreTest, AStepOnABareConnectionOwnsAndCommitsItsTransaction) {
    // Whatever a caller's commit flag said, a write with no transaction around it is saved, never left open.
    add_category(*db, "alone");
    EXPECT_FALSE(conn().in_transaction());
    EXPECT_EQ(categories_named(this, conn(), "alone"), 1);
}

TEST_F(StoreTest, AHalfWrittenDocumentIsNeverReportedAsCommitted) {
    // SQLite may end a transaction by itself on the way (here an explicit ROLLBACK, as some errors do); the
    // owner's commit must then fail instead of reporting the first write as saved.
    WriteTransaction outer(*db);
    add_category(*db, "first half");
    conn().exec("ROLLBACK");
    EXPECT_THROW(outer.commit(), DatabaseError);
    EXPECT_EQ(categories_named(this, conn(), "first half"), 0);
    EXPECT_FALSE(conn().in_transaction());
}

TEST_F(StoreTest, DurableCommitRestoresTheNormalSafetyLevel) {
    {
        WriteTransaction tx(*db, Durability::Full);
        EXPECT_EQ(scalar("PRAGMA synchronous"), 2);  // FULL while the document commits
        add_category(*db, "durable");
        tx.commit();
    }
    EXPECT_EQ(scalar("PRAGMA synchronous"), 1);
    EXPECT_EQ(categories_named(this, conn(), "durable"), 1);
}

TEST_F(StoreTest, AWriterBlockedPastTheBusyTimeoutFailsCleanly) {
    conn().exec("PRAGMA busy_timeout=200");  // keep the test short; the rule is the same at 5 s
    WriteTransaction holder(*db);
    add_category(*db, "held");
    std::string error;
    std::thread writer([&] {
        Connection& other = db->get_connection();
        other.exec("PRAGMA busy_timeout=200");
        try {
            WriteTransaction tx(other);
            FAIL() << "the lock should be busy";
        } catch (const DatabaseBusy& busy) {
            error = busy.what();
        }
        EXPECT_FALSE(other.in_transaction());  // nothing half-open
    });
    writer.join();
    EXPECT_EQ(error, "database is busy");
    holder.commit();
    EXPECT_EQ(categories_named(this, conn(), "held"), 1);
}

TEST_F(StoreTest, ASavepointUndoesItsOwnStepAloneAndKeepsTheDocument) {
    WriteTransaction document(*db);
    add_category(*db, "kept");
    try {
        Savepoint step(conn(), "optional_step");
        add_category(*db, "undone");
        throw std::runtime_error("the optional step fails");
    } catch (const std::runtime_error&) {
    }
    {
        Savepoint step(conn(), "released_step");
        add_category(*db, "released");
        step.release();
    }
    EXPECT_TRUE(conn().in_transaction());
    document.commit();
    EXPECT_EQ(categories_named(this, conn(), "kept"), 1);
    EXPECT_EQ(categories_named(this, conn(), "undone"), 0);
    EXPECT_EQ(categories_named(this, conn(), "released"), 1);
}

TEST_F(StoreTest, ARequestsLeftOverTransactionIsCommittedOrRolledBackWithIt) {
    conn().exec("BEGIN IMMEDIATE");
    add_category(*db, "committed with the request");
    commit_left_open(conn());
    conn().exec("BEGIN IMMEDIATE");
    add_category(*db, "failed request");
    roll_back_left_open(conn());
    EXPECT_FALSE(conn().in_transaction());
    EXPECT_EQ(categories_named(this, conn(), "committed with the request"), 1);
    EXPECT_EQ(categories_named(this, conn(), "failed request"), 0);
    roll_back_left_open(conn());  // nothing open: nothing happens
}
