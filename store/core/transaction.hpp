// The write guard: one transaction per outermost operation, joined by every step it calls.
#pragma once

namespace orvessa {

class Connection;
class Database;

enum class Durability {
    Normal,  // the connection's default (synchronous=NORMAL)
    Full,    // the commit reaches the disk before it returns: money documents
};

// Begins BEGIN IMMEDIATE when the connection has no transaction open, joins the open one otherwise.
// Only the level that began the transaction commits; it rolls back when left without a commit
// (an exception on the way out). A step built with commit=false never commits nor rolls back:
// its caller owns the transaction, as the product's `commit` argument demands.
class WriteTransaction {
public:
    explicit WriteTransaction(Connection& connection, bool commit = true, Durability durability = Durability::Normal);
    explicit WriteTransaction(Database& db, bool commit = true, Durability durability = Durability::Normal);
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    ~WriteTransaction();

    // Commits when this guard owns the transaction; otherwise marks this level done.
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
