// The write guard: one transaction per outermost operation, joined by every step it calls.
#pragma once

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

}  // namespace orvessa
