// Control reconciliation of receivables (customers' balances) and inventory (stock at cost) with the ledger.
#include "store/accounting/control_reconciliation.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "store/accounting/account_mappings.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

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

// A one-figure aggregate, prepared once per connection: the live audit runs it after every document.
double total_of(Connection& connection, const char* sql) {
    Statement statement = connection.cached(sql);
    return statement.step() ? statement.get_double(0) : 0.0;
}

Json reconciliation(Database& db, GlSource source) {
    Connection& connection = db.get_connection();
    double gl_receivables = gl_net(db, "pos_credit", source);
    double subledger = round_money(total_of(connection, "SELECT TOTAL(balance) FROM customers"));
    double gl_inventory = gl_net(db, "pos_inventory", source);
    double operational = round_money(
        // A carton's stock is its pieces' stock counted in cartons: the pieces are valued, the carton is not.
        total_of(connection, "SELECT TOTAL(COALESCE(stock_qty, 0) * COALESCE(cost_price, 0)) FROM products "
                             "WHERE NOT (COALESCE(is_composite, 0) = 1 AND linked_product_id IS NOT NULL)"));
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
