// Database: per-thread connections, pragmas, settings, seen messages and operation dispatch.
#include "store/core/database.hpp"

#include <sqlite3.h>

#include <map>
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

std::atomic<uint64_t> next_database_id{1};

// Each thread keeps its connections keyed by store id; they close when the thread ends.
thread_local std::unordered_map<uint64_t, std::unique_ptr<Connection>> thread_connections;

const char* const kPerformanceIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_products_active_name ON products(is_active, name)",
    "CREATE INDEX IF NOT EXISTS idx_products_pos_filters ON products(is_active, is_hidden_in_pos, is_raw_material, "
    "is_restaurant_item, is_pinned)",
    "CREATE INDEX IF NOT EXISTS idx_products_barcode ON products(barcode)",
    "CREATE INDEX IF NOT EXISTS idx_products_category_active ON products(category_id, is_active)",
    "CREATE INDEX IF NOT EXISTS idx_products_low_stock_scan ON products(is_active, is_composite, stock_qty, "
    "min_stock_qty)",
    "CREATE INDEX IF NOT EXISTS idx_invoices_report_filters ON invoices(invoice_type, status, is_posted, created_at, "
    "branch_id, user_id)",
    "CREATE INDEX IF NOT EXISTS idx_invoice_items_invoice_product ON invoice_items(invoice_id, product_id)",
    "CREATE INDEX IF NOT EXISTS idx_journal_entries_date ON journal_entries(entry_date)",
    "CREATE INDEX IF NOT EXISTS idx_journal_lines_account_amounts ON journal_entry_lines(account_id, entry_id, debit, "
    "credit)",
    "CREATE INDEX IF NOT EXISTS idx_customer_transactions_core ON customer_transactions(customer_id, "
    "transaction_type, created_at)",
    "CREATE INDEX IF NOT EXISTS idx_customer_transactions_created_core ON customer_transactions(created_at, "
    "customer_id, transaction_type)",
    "CREATE INDEX IF NOT EXISTS idx_supplier_transactions_created_core ON supplier_transactions(created_at, "
    "supplier_id, transaction_type)",
    "CREATE INDEX IF NOT EXISTS idx_product_batches_expiry_active ON product_batches(is_active, expiry_date, quantity)",
};

const std::set<std::string> kProductCaches = {
    "get_inventory_summary",     "get_pos_products_light",      "get_accounting_ai_copilot",
    "get_executive_command_center", "get_all_products",         "get_stock_anomalies_report",
    "get_control_accounts_reconciliation", "get_expiring_products", "get_low_stock_products",
    "get_inventory_control_gap_breakdown",
};

const std::set<std::string> kReportingCaches = {
    "get_monthly_sales",        "get_sales_summary",         "get_invoices",
    "get_executive_command_center", "get_trial_balance",     "get_supplier_aging_report",
    "get_stock_anomalies_report", "get_customer_aging_report", "get_total_receivables",
    "get_accounting_ai_copilot", "get_total_payables",       "get_control_accounts_reconciliation",
    "get_inventory_control_gap_breakdown",
};

bool empty_key(const Json& value) {
    return value.is_null() || (value.is_string() && value.get<std::string>().empty()) ||
           (value.is_number() && value.get<double>() == 0.0);
}

}  // namespace

double memo_lifetime(std::string_view operation) {
    static const std::map<std::string, double, std::less<>> lifetimes = {
        {"get_all_products", 8},
        {"get_inventory_summary", 15},
        {"get_low_stock_products", 20},
        {"get_invoices", 10},
        {"get_total_receivables", 20},
        {"get_total_payables", 20},
        {"get_customer_aging_report", 20},
        {"get_supplier_aging_report", 20},
        {"get_trial_balance", 20},
        {"get_control_accounts_reconciliation", 20},
        {"get_inventory_control_gap_breakdown", 20},
        {"get_stock_anomalies_report", 20},
        {"get_sales_summary", 15},
        {"get_monthly_sales", 30},
        {"get_expiring_products", 20},
        {"get_executive_command_center", 45},
        {"get_accounting_ai_copilot", 45},
    };
    auto found = lifetimes.find(operation);
    return found == lifetimes.end() ? 0 : found->second;
}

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

void Database::close_connection() {
    try {
        thread_connections.erase(m_id);
    } catch (...) {
    }
}

void Database::configure(Connection& connection) {
    connection.exec("PRAGMA journal_mode=WAL");
    connection.exec("PRAGMA synchronous=NORMAL");
    connection.exec("PRAGMA cache_size=-20000");
    connection.exec("PRAGMA temp_store=MEMORY");
    connection.exec("PRAGMA mmap_size=268435456");
    connection.exec("PRAGMA busy_timeout=5000");
    connection.exec("PRAGMA foreign_keys=ON");
    try {
        connection.exec("PRAGMA optimize");
    } catch (...) {
    }
    if (m_performance_indexes) return;
    try {
        // A brand-new file has no tables yet: the first failure ends the batch and a later connection retries.
        for (const char* sql : kPerformanceIndexes) connection.exec(sql);
        m_performance_indexes = true;
    } catch (...) {
    }
}

void Database::initialize() {
    run_initialize(*this);
}

std::optional<std::string> Database::get_setting(std::string_view key, std::optional<std::string> fallback) {
    Statement statement = get_connection().cached("SELECT value FROM settings WHERE key = ?");
    statement.bind_text(1, key);
    if (!statement.step()) return fallback;
    if (statement.is_null(0)) return std::nullopt;
    return statement.get_text(0);
}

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

Json Database::call(std::string_view name, const Json& args, const Json& kwargs) {
    if (name.empty() || name.front() == '_') throw ArgumentError("unknown operation: " + std::string(name));
    const Operation* operation = operations().find(name);
    if (!operation) throw ArgumentError("unknown operation: " + std::string(name));
    Args bound = operations().bind(*operation, args, kwargs);
    return operation->handler(*this, bound);
}

Json Database::execute_query(std::string_view sql, const Json& params) {
    return get_connection().query(sql, params);
}

void Database::invalidate_product_caches() { m_memo.invalidate(kProductCaches); }
void Database::invalidate_reporting_caches() { m_memo.invalidate(kReportingCaches); }

}  // namespace orvessa
