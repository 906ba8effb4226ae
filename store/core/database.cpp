// Database: per-thread connections, pragmas, settings, seen messages and operation dispatch.
#include "store/core/database.hpp"

#include <sqlite3.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "store/core/clock.hpp"
#include "store/core/errors.hpp"
#include "store/core/initialize.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/paths.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace {

// Each Database takes its own id, so two stores opened on the same path still have separate
// entries in a thread's map.
std::atomic<uint64_t> next_database_id{1};
constexpr int kBusyTimeoutMs = 5000;  // a writer waits this long for another writer before giving up

// Each thread keeps its connections keyed by store id; they close when the thread ends.
thread_local std::unordered_map<uint64_t, std::unique_ptr<Connection>> thread_connections;

// Null, "" and a number equal to zero count as no key; the text "0" and the boolean false do not.
bool empty_key(const Json& value) {
    return value.is_null() || (value.is_string() && value.get<std::string>().empty()) ||
           (value.is_number() && value.get<double>() == 0.0);
}

}  // namespace

Database::Database() : Database(get_database_path().string()) {}

Database::Database(std::string path) : m_path(std::move(path)), m_id(next_database_id++) {}

Database::~Database() { thread_connections.erase(m_id); }

Connection& Database::get_connection() {
    auto found = thread_connections.find(m_id);
    if (found != thread_connections.end()) return *found->second;
    auto connection = std::make_unique<Connection>(m_path);
    configure(*connection);
    return *thread_connections.emplace(m_id, std::move(connection)).first->second;
}

// Erasing destroys the Connection, so a reference this thread still holds from get_connection must
// not be used afterwards. Without an open connection the erase does nothing.
void Database::close_connection() {
    try {
        thread_connections.erase(m_id);
    } catch (...) {
    }
}

void Database::configure(Connection& connection) {
    // The busy handler comes first: even switching to WAL needs a lock that another process may hold.
    sqlite3_busy_timeout(connection.handle(), kBusyTimeoutMs);
    connection.exec("PRAGMA journal_mode=WAL");
    connection.exec("PRAGMA synchronous=NORMAL");
    // A negative size counts KiB, not pages: about 20 MB for each connection.
    connection.exec("PRAGMA cache_size=-20000");
    connection.exec("PRAGMA temp_store=MEMORY");
    connection.exec("PRAGMA mmap_size=268435456");
    // SQLite normally leaves foreign keys off on a new connection; without this line a REFERENCES
    // clause would not be enforced.
    connection.exec("PRAGMA foreign_keys=ON");
    // Opening a connection never writes: the indexes are made by initialize, with the schema.
}

// Failures of run_initialize reach the caller, since the store needs its schema; a DatabaseError
// from the optimize step is dropped, since that step only tunes query plans.
void Database::initialize() {
    run_initialize(*this);
    try {
        get_connection().exec("PRAGMA optimize");  // statistics refresh once per start, never on a new connection
    } catch (const DatabaseError&) {
    }
}

// There are three outcomes: no row gives the fallback, a row holding NULL gives an empty optional
// even when a fallback was passed, and any other row gives its text.
std::optional<std::string> Database::get_setting(std::string_view key, std::optional<std::string> fallback) {
    Statement statement = get_connection().cached("SELECT value FROM settings WHERE key = ?");
    statement.bind_text(1, key);
    if (!statement.step()) return fallback;
    if (statement.is_null(0)) return std::nullopt;
    return statement.get_text(0);
}

// An empty optional is stored as a row with NULL, not as a missing row, so get_setting then
// returns empty instead of its fallback.
void Database::set_setting(std::string_view key, const std::optional<std::string>& value) {
    Connection& connection = get_connection();
    WriteTransaction transaction(connection);
    Statement statement =
        connection.cached("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, ?)");
    statement.bind_text(1, key);
    if (value) {
        statement.bind_text(2, *value);
    } else {
        statement.bind_null(2);
    }
    statement.bind_text(3, local_timestamp_iso_micro());
    statement.run();
    transaction.commit();
}

void Database::seed_setting(std::string_view key, std::string_view value) {
    Connection& connection = get_connection();
    WriteTransaction transaction(connection);
    Statement statement = connection.cached("INSERT OR IGNORE INTO settings (key, value, updated_at) VALUES (?, ?, ?)");
    statement.bind_text(1, key).bind_text(2, value).bind_text(3, local_timestamp_iso_micro());
    statement.run();
    transaction.commit();
}

bool Database::has_user_seen_message(const Json& user_id, std::string_view message_key) {
    if (empty_key(user_id) || message_key.empty()) return false;
    Statement statement =
        get_connection().cached("SELECT 1 FROM user_seen_messages WHERE user_id = ? AND message_key = ?");
    statement.bind(1, user_id).bind_text(2, message_key);
    return statement.step();
}

// Skips the same empty keys for which has_user_seen_message answers false, so no row is written
// that could never be read back.
void Database::mark_user_message_seen(const Json& user_id, std::string_view message_key) {
    if (empty_key(user_id) || message_key.empty()) return;
    Connection& connection = get_connection();
    WriteTransaction transaction(connection);
    Statement statement =
        connection.cached("INSERT OR IGNORE INTO user_seen_messages (user_id, message_key) VALUES (?, ?)");
    statement.bind(1, user_id).bind_text(2, message_key);
    statement.run();
    transaction.commit();
}

Json Database::call(const Actor& actor, std::string_view name, const Json& args, const Json& kwargs) {
    if (name.empty() || name.front() == '_') throw ArgumentError("unknown operation: " + std::string(name));
    const OperationRegistry& registry = operations();
    const Operation* operation = registry.find(name);
    if (!operation) throw ArgumentError("unknown operation: " + std::string(name));
    // Access is checked before the arguments are bound, so a refused actor gets PermissionDenied
    // and not a hint about the signature. The bound Args point at the operation's parameters and
    // at the actor, and both outlive the handler's run.
    registry.authorize(*this, actor, *operation);
    Args bound = registry.bind(*operation, args, kwargs, &actor);
    return operation->handler(*this, bound);
}

Json Database::execute_query(std::string_view sql, const Json& params) {
    return get_connection().query(sql, params);
}

void Database::invalidate_product_caches() {
    // The names are collected on the first call and kept, which works because operations() hands
    // out a registry that is const once filled.
    static const std::set<std::string> names = operations().names_in(kProductCaches);
    m_memo.invalidate(names);
}

void Database::invalidate_reporting_caches() {
    static const std::set<std::string> names = operations().names_in(kReportingCaches);
    m_memo.invalidate(names);
}

}  // namespace orvessa
