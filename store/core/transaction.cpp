// Write guard implementation. Writers queue on SQLite's lock for the busy timeout; taking the lock
// at BEGIN (IMMEDIATE) means numbers counted inside the transaction cannot clash between workstations.
#include "store/core/transaction.hpp"

#include <sqlite3.h>

#include <utility>

#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

WriteTransaction::WriteTransaction(Database& db, Durability durability)
    : WriteTransaction(db.get_connection(), durability) {}

WriteTransaction::WriteTransaction(Connection& connection, Durability durability)
    : m_connection(connection) {
    if (!connection.in_transaction()) {
        // The safety level cannot change inside a transaction, so a durable commit is arranged here.
        if (durability == Durability::Full) {
            connection.exec("PRAGMA synchronous=FULL");
            m_durable = true;
        }
        try {
            connection.exec("BEGIN IMMEDIATE");
        } catch (...) {
            restore_synchronous();
            throw;
        }
        m_owner = true;
    }
    ++m_connection.guard_depth();
}

WriteTransaction::~WriteTransaction() {
    --m_connection.guard_depth();
    if (m_owner && !m_done && m_connection.in_transaction()) {
        try {
            m_connection.exec("ROLLBACK");
        } catch (...) {
            // Nothing better to do in a destructor: SQLite ends the transaction when the connection closes.
        }
    }
    restore_synchronous();
}

void WriteTransaction::commit() {
    if (m_done) return;
    m_done = true;
    if (m_owner) {
        if (!m_connection.in_transaction()) {
            restore_synchronous();
            // Reporting success here would claim a document that SQLite already threw away.
            throw DatabaseError("the transaction was rolled back before its commit", SQLITE_ABORT);
        }
        try {
            m_connection.exec("COMMIT");
        } catch (...) {
            m_done = false;  // the destructor rolls back what could not be committed
            throw;
        }
    }
    restore_synchronous();
}

void WriteTransaction::restore_synchronous() {
    if (!m_durable) return;
    m_durable = false;
    try {
        m_connection.exec("PRAGMA synchronous=NORMAL");
    } catch (...) {
    }
}

Savepoint::Savepoint(Connection& connection, std::string name) : m_connection(connection), m_name(std::move(name)) {
    m_connection.exec("SAVEPOINT " + m_name);
}

Savepoint::~Savepoint() {
    if (m_released || !m_connection.in_transaction()) return;
    try {
        m_connection.exec("ROLLBACK TO " + m_name);
        m_connection.exec("RELEASE " + m_name);
    } catch (...) {
        // The enclosing transaction decides; SQLite drops the savepoint with it.
    }
}

void Savepoint::release() {
    m_connection.exec("RELEASE " + m_name);
    m_released = true;
}

void commit_left_open(Connection& connection) {
    if (connection.in_transaction()) connection.exec("COMMIT");
}

void roll_back_left_open(Connection& connection) noexcept {
    try {
        if (connection.in_transaction()) connection.exec("ROLLBACK");
    } catch (...) {
    }
}

}  // namespace orvessa
