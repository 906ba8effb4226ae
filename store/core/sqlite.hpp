// Thin RAII layer over the SQLite C API: one connection, prepared statements, rows as JSON.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "store/core/json.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace orvessa {

class Connection;

// A prepared statement. Cached statements are reset (not finalised) when the wrapper goes away.
class Statement {
public:
    Statement(Connection& connection, sqlite3_stmt* handle, bool cached);
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, const Json& value);  // 1-based
    Statement& bind_int(int index, int64_t value);
    Statement& bind_double(int index, double value);
    Statement& bind_text(int index, std::string_view value);
    Statement& bind_null(int index);
    Statement& bind_all(const Json& values);  // a JSON array, or null for none

    bool step();  // true while a row is available
    void run();   // steps to the end, then resets
    void reset();

    int column_count() const;
    bool is_null(int column) const;
    int64_t get_int(int column) const;
    double get_double(int column) const;
    std::string get_text(int column) const;
    Json get_value(int column) const;
    Json row() const;  // the current row as an ordered object

private:
    Connection* m_connection;
    sqlite3_stmt* m_handle;
    bool m_cached;
};

// One SQLite connection. Used only by the thread that opened it.
class Connection {
public:
    explicit Connection(const std::string& path);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    sqlite3* handle() const { return m_db; }
    const std::string& path() const { return m_path; }

    void exec(std::string_view sql);  // one or more statements, no parameters
    Statement prepare(std::string_view sql);
    Statement cached(const std::string& sql);  // prepared once per connection

    Json query(std::string_view sql, const Json& params);                 // all rows
    std::optional<Json> query_one(std::string_view sql, const Json& params);
    int64_t execute(std::string_view sql, const Json& params);            // changed rows
    std::optional<Json> scalar(std::string_view sql, const Json& params);  // first column of first row

    int64_t last_insert_rowid() const;
    int64_t changes() const;
    bool in_transaction() const;

    // Throws the right error type for a failed call.
    [[noreturn]] void raise(int code, std::string_view context) const;
    void check(int code, std::string_view context) const;

    // Depth of nested write guards on this connection (see WriteTransaction).
    int& guard_depth() { return m_guard_depth; }

private:
    sqlite3* m_db = nullptr;
    std::string m_path;
    std::map<std::string, sqlite3_stmt*, std::less<>> m_cache;
    int m_guard_depth = 0;
};

}  // namespace orvessa
