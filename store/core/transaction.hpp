// The write guard: one transaction per outermost operation, joined by every step it calls.
#pragma once
#include <string>

namespace orvessa {

class Connection;
class Database;

enum class Durability {
    Normal,  // the connection's default (synchronous=NORMAL)
    Full,    // the commit reaches the disk before it returns: money documents
};

// Ownership is decided by state alone: a guard that finds no transaction open begins one (BEGIN IMMEDIATE),
// owns it and is the only level that commits it; a guard that finds one open joins it and never commits nor
// rolls back. So a step called on a bare connection saves its own work, and a step inside a document never
// commits the document early; an operation's `commit` argument, still accepted from older peers, is ignored. An owner left without commit() rolls back.
class WriteTransaction {
public:
    explicit WriteTransaction(Connection& connection, Durability durability = Durability::Normal);
    explicit WriteTransaction(Database& db, Durability durability = Durability::Normal);
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    ~WriteTransaction();

    // Commits when this guard owns the transaction; otherwise marks this level done. Throws DatabaseError
    // when the owned transaction is no longer open (SQLite rolled it back after an error on the way).
    void commit();
    bool owns_transaction() const { return m_owner; }
    Connection& connection() const { return m_connection; }

private:
    void restore_synchronous();

    Connection& m_connection;
    bool m_owner = false;
    bool m_done = false;
    bool m_durable = false;
};

// A step inside a transaction that may fail alone: SAVEPOINT when made, RELEASE on release(); left without
// release() (an exception on the way), its writes are rolled back and the enclosing transaction goes on.
class Savepoint {
public:
    Savepoint(Connection& connection, std::string name);
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    ~Savepoint();

    void release();

private:
    Connection& m_connection;
    std::string m_name;
    bool m_released = false;
};

// For a server that runs whole requests on a connection of its own: whatever transaction a request left open
// is committed with the request, or rolled back when the request failed, so no request keeps the write lock.
void commit_left_open(Connection& connection);
void roll_back_left_open(Connection& connection) noexcept;

}  // namespace orvessa
