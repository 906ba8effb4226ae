// Control reconciliation of receivables (customers' balances) and inventory (stock at cost) with the ledger.
#include "store/controls/control_reconciliation.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "store/accounting/account_mappings.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/schema/table_groups.hpp"

namespace orvessa {
namespace {

enum class GlSource { Lines, Totals };

// The opening balances do not enter: these are journal nets only.
double gl_net(Database& db, const char* operation_key, GlSource source) {
    std::optional<int64_t> account = get_mapping_account_id(db, operation_key);
    if (!account) return 0;
    const char* sql = source == GlSource::Lines
                          ? "SELECT TOTAL(debit) - TOTAL(credit) FROM journal_entry_lines WHERE account_id = ?"
                          : "SELECT debit - credit FROM journal_account_totals WHERE account_id = ?";
    Statement statement = db.get_connection().cached(sql);
    statement.bind_int(1, *account);
    return statement.step() ? round_money(round_cost(statement.get_double(0))) : 0.0;
}

// A figure in millionths, prepared once per connection: the live audit reads it after every document.
double micros_of(Connection& connection, const std::string& sql) {
    Statement statement = connection.cached(sql);
    return statement.step() ? static_cast<double>(statement.get_int(0)) / 1e6 : 0.0;
}

// The operational figures: summed over every row on demand, read from the trigger-kept totals by the live
// audit (the same millionths either way, so both give the same figures).
double operational_total(Connection& connection, GlSource source, const char* total) {
    static const std::string receivables =
        "SELECT COALESCE(SUM(" + schema::customer_balance_micros("customers") + "), 0) FROM customers";
    static const std::string inventory =
        "SELECT COALESCE(SUM(" + schema::stock_worth_micros("products") + "), 0) FROM products";
    static const std::string kept = "SELECT micros FROM control_totals WHERE name = ";
    if (source == GlSource::Totals) return micros_of(connection, kept + "'" + total + "'");
    return micros_of(connection, std::string(total) == "receivables" ? receivables : inventory);
}

Json reconciliation(Database& db, GlSource source) {
    Connection& connection = db.get_connection();
    double gl_receivables = gl_net(db, "pos_credit", source);
    double subledger = round_money(operational_total(connection, source, "receivables"));
    double gl_inventory = gl_net(db, "pos_inventory", source);
    double operational = round_money(operational_total(connection, source, "inventory"));
    return {{"gl_receivables", gl_receivables},
            {"subledger_receivables", subledger},
            {"receivables_gap", round_money(subledger - gl_receivables)},
            {"gl_inventory", gl_inventory},
            {"operational_inventory", operational},
            {"inventory_gap", round_money(operational - gl_inventory)}};
}

}  // namespace

Json get_control_accounts_reconciliation(Database& db) {
    Json key = Json::array({"get_control_accounts_reconciliation"});
    if (auto cached = db.memo().get(key)) return *cached;
    Json result = reconciliation(db, GlSource::Lines);
    db.memo().set(key, result, memo_lifetime("get_control_accounts_reconciliation"));
    return result;
}

Json live_control_reconciliation(Database& db) { return reconciliation(db, GlSource::Totals); }

}  // namespace orvessa
