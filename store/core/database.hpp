// The store object: owns the database file, one connection per thread, settings and the result cache.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "store/core/memo_cache.hpp"
#include "store/core/store.hpp"

namespace orvessa {

class Connection;

class Database : public Store {
public:
    Database();  // on get_database_path()
    explicit Database(std::string path);
    ~Database() override;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& db_path() const { return m_path; }

    // This thread's connection, opened and configured on first use.
    Connection& get_connection();
    // Closes this thread's connection only; the next get_connection opens a new one.
    void close_connection();

    // Creates missing tables, indexes and triggers, adds missing columns and seeds defaults.
    void initialize();

    std::optional<std::string> get_setting(std::string_view key,
                                           std::optional<std::string> fallback = std::nullopt) override;
    void set_setting(std::string_view key, const std::optional<std::string>& value) override;
    // Seeds a setting only when its key has no row, so that the user's value survives.
    void seed_setting(std::string_view key, std::string_view value);

    bool has_user_seen_message(const Json& user_id, std::string_view message_key);
    void mark_user_message_seen(const Json& user_id, std::string_view message_key);

    Json call(const Actor& actor, std::string_view name, const Json& args, const Json& kwargs) override;
    Json execute_query(std::string_view sql, const Json& params) override;
    bool is_remote() const override { return false; }

    MemoCache& memo() { return m_memo; }
    void invalidate(const std::set<std::string>& operation_names) { m_memo.invalidate(operation_names); }
    void invalidate_product_caches();
    void invalidate_reporting_caches();

private:
    void configure(Connection& connection);

    std::string m_path;
    uint64_t m_id;
    MemoCache m_memo;
};

}  // namespace orvessa
