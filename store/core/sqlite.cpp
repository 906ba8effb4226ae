// SQLite connection and statement wrappers.
#include "store/core/sqlite.hpp"

#include <sqlite3.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"

namespace orvessa {

// Wraps SQLite so that statements are released on their own and error codes become exceptions.
// Connection hands out a Statement, which is bound, stepped and read; query, query_one, execute
// and scalar do all of that in one call. A Statement from prepare owns its handle, while one from
// cached borrows it from the connection's cache. Each Statement points back to its Connection,
// which must outlive it. Result codes go through check or raise, where busy and locked become
// DatabaseBusy and the rest DatabaseError.
Statement::Statement(Connection& connection, sqlite3_stmt* handle, bool cached)
    : m_connection(&connection), m_handle(handle), m_cached(cached) {}

Statement::Statement(Statement&& other) noexcept
    : m_connection(other.m_connection), m_handle(other.m_handle), m_cached(other.m_cached) {
    // The moved-from statement must not release the handle as well; its destructor returns early
    // on null.
    other.m_handle = nullptr;
}

Statement::~Statement() {
    if (!m_handle) return;
    if (m_cached) {
        // The cache keeps the handle, so it is only made ready for the next user. Reset alone
        // would leave the old bindings in place, hence the second call.
        sqlite3_reset(m_handle);
        sqlite3_clear_bindings(m_handle);
    } else {
        sqlite3_finalize(m_handle);
    }
}

Statement& Statement::bind(int index, const Json& value) {
    if (value.is_null()) return bind_null(index);
    // SQLite has no boolean type: true is stored as 1 and reads back as the integer 1.
    if (value.is_boolean()) return bind_int(index, value.get<bool>() ? 1 : 0);
    if (value.is_number_integer() || value.is_number_unsigned()) return bind_int(index, value.get<int64_t>());
    if (value.is_number_float()) return bind_double(index, value.get<double>());
    if (value.is_string()) return bind_text(index, value.get_ref<const std::string&>());
    return bind_text(index, value.dump());  // objects and arrays are stored as JSON text
}

Statement& Statement::bind_int(int index, int64_t value) {
    m_connection->check(sqlite3_bind_int64(m_handle, index, value), "bind");
    return *this;
}

Statement& Statement::bind_double(int index, double value) {
    // The last gate before the file: whatever arithmetic produced it, no infinity or NaN is ever stored.
    if (!std::isfinite(value)) throw invalid_number_error();
    m_connection->check(sqlite3_bind_double(m_handle, index, value), "bind");
    return *this;
}

Statement& Statement::bind_text(int index, std::string_view value) {
    m_connection->check(
        sqlite3_bind_text(m_handle, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT), "bind");
    return *this;
}

Statement& Statement::bind_null(int index) {
    m_connection->check(sqlite3_bind_null(m_handle, index), "bind");
    return *this;
}

Statement& Statement::bind_all(const Json& values) {
    if (values.is_null()) return *this;
    // A lone value goes to parameter 1. To bind one array as JSON text, wrap it: [[1,2]] binds
    // "[1,2]", while [1,2] fills parameters 1 and 2.
    if (!values.is_array()) return bind(1, values);
    int index = 1;
    for (const auto& value : values) bind(index++, value);
    return *this;
}

bool Statement::step() {
    int code = sqlite3_step(m_handle);
    // The columns of this row can be read until the next step or reset.
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // Reset so that the statement can be reused and the error code is the extended one.
    sqlite3_reset(m_handle);
    m_connection->raise(code, sqlite3_sql(m_handle) ? sqlite3_sql(m_handle) : "step");
}

void Statement::run() {
    // Rows are read and dropped, because a statement takes full effect only once it has been
    // stepped to its end.
    while (step()) {
    }
    reset();  // ready to be bound and run again
}

void Statement::reset() { sqlite3_reset(m_handle); }

int Statement::column_count() const { return sqlite3_column_count(m_handle); }
bool Statement::is_null(int column) const { return sqlite3_column_type(m_handle, column) == SQLITE_NULL; }
int64_t Statement::get_int(int column) const { return sqlite3_column_int64(m_handle, column); }
double Statement::get_double(int column) const { return sqlite3_column_double(m_handle, column); }

std::string Statement::get_text(int column) const {
    // The text is fetched before its length: this call may convert the value, and the byte count
    // must be that of the converted text. Using the count also keeps zero bytes inside the text.
    const unsigned char* text = sqlite3_column_text(m_handle, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(m_handle, column)));
}

Json Statement::get_value(int column) const {
    switch (sqlite3_column_type(m_handle, column)) {
        case SQLITE_INTEGER: return get_int(column);
        case SQLITE_FLOAT: return get_double(column);
        case SQLITE_NULL: return nullptr;
        // Text and blobs both come back as a string, a blob with its raw bytes.
        default: return get_text(column);
    }
}

Json Statement::row() const {
    Json result = Json::object();
    int count = column_count();
    // Keyed by column name, so when a join returns two columns called id the later one wins; give
    // them aliases to keep both.
    for (int i = 0; i < count; ++i) result[sqlite3_column_name(m_handle, i)] = get_value(i);
    return result;
}

Connection::Connection(const std::string& path) : m_path(path) {
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
    // the same time.
    int code = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr);
    if (code != SQLITE_OK) {
        std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
        // A failed open can still leave a handle that has to be closed. The message is copied
        // first because it belongs to that handle.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError("cannot open database " + path + ": " + message, code);
    }
    sqlite3_extended_result_codes(m_db, 1);
}

Connection::~Connection() {
    // Cached handles are finalized here, as no Statement does it. close_v2 then puts off the real
    // close until any statement still alive is finalized.
    for (auto& [sql, handle] : m_cache) sqlite3_finalize(handle);
    if (m_db) sqlite3_close_v2(m_db);
}

void Connection::raise(int code, std::string_view context) const {
    // Extended codes keep the primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff is
    // 5, SQLITE_BUSY.
    int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw DatabaseBusy(code);
    std::string message = sqlite3_errmsg(m_db);
    // The connection may have no error recorded for this code; the general text for the code is
    // used then.
    if (message == "not an error" || message.empty()) message = sqlite3_errstr(code);
    (void)context;
    throw DatabaseError(message, code);
}

void Connection::check(int code, std::string_view context) const {
    if (code != SQLITE_OK) raise(code, context);
}

void Connection::exec(std::string_view sql) {
    // sqlite3_exec needs text ending in a zero byte, which a string_view does not promise. Several
    // statements may be given, and any rows are dropped.
    std::string text(sql);
    check(sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr), text);
}

Statement Connection::prepare(std::string_view sql) {
    sqlite3_stmt* handle = nullptr;
    // Only the first statement in the text is compiled; anything after it is ignored.
    check(sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &handle, nullptr), sql);
    // Blank text or a lone comment compiles without an error but gives no handle.
    if (!handle) throw DatabaseError("empty statement", SQLITE_MISUSE);
    return Statement(*this, handle, false);
}

Statement Connection::cached(const std::string& sql) {
    // The exact SQL text is the key, and an entry stays until the connection closes, so pass
    // values as parameters rather than in the text. Equal texts share one handle: finish with one
    // Statement before asking for the same SQL again.
    auto found = m_cache.find(sql);
    if (found == m_cache.end()) {
        sqlite3_stmt* handle = nullptr;
        check(sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &handle,
                                 nullptr),
              sql);
        found = m_cache.emplace(sql, handle).first;
    }
    return Statement(*this, found->second, true);
}

Json Connection::query(std::string_view sql, const Json& params) {
    Statement statement = prepare(sql);
    statement.bind_all(params);
    Json rows = Json::array();
    while (statement.step()) rows.push_back(statement.row());
    return rows;
}

std::optional<Json> Connection::query_one(std::string_view sql, const Json& params) {
    Statement statement = prepare(sql);
    statement.bind_all(params);
    // Only the first row is read; the statement's destructor ends the query.
    if (!statement.step()) return std::nullopt;
    return statement.row();
}

int64_t Connection::execute(std::string_view sql, const Json& params) {
    Statement statement = prepare(sql);
    statement.bind_all(params);
    statement.run();
    // SQLite counts only inserts, updates and deletes here. After another kind of statement, such
    // as CREATE TABLE, this is still the count of the previous change.
    return changes();
}

std::optional<Json> Connection::scalar(std::string_view sql, const Json& params) {
    Statement statement = prepare(sql);
    statement.bind_all(params);
    // No row gives nullopt, while a NULL in the row gives a JSON null: SELECT MAX(id) on an empty
    // table returns the latter.
    if (!statement.step() || statement.column_count() == 0) return std::nullopt;
    return statement.get_value(0);
}

int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(m_db); }
int64_t Connection::changes() const { return sqlite3_changes64(m_db); }
// SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK, so 0 means a
// transaction is open.
bool Connection::in_transaction() const { return sqlite3_get_autocommit(m_db) == 0; }

}  // namespace orvessa
