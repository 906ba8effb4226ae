// Currencies and the base-currency change.
#include "store/pricing/currencies_table.hpp"

#include <nlohmann/json.hpp>

#include "store/approvals/manager_approvals.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/core/log.hpp"

namespace orvessa {

// Reads and changes the currency rows, whose rates say how many base units one unit of a currency
// is worth. The three writes each run in a WriteTransaction and take hold at its commit. Adding a
// currency turns a failure into false, while the other two let exceptions reach the caller. A
// change of base divides the rates of the whole table, so it rewrites all rows together.
Json get_all_currencies(Database& db) {
    return db.get_connection().query("SELECT * FROM currencies WHERE is_active = 1 ORDER BY id", Json::array());
}

bool add_currency(Database& db, const std::string& code, const Json& name, const Json& symbol, double exchange_rate,
                  bool is_base) {
    try {
        Connection& connection = db.get_connection();
        WriteTransaction tx(connection);
        connection.execute(
            "INSERT INTO currencies (code, name, symbol, exchange_rate, is_base, last_updated) VALUES (?, ?, ?, ?, ?, ?)",
            Json::array({code, name, symbol, exchange_rate, is_base ? 1 : 0, local_timestamp()}));
        tx.commit();
        return true;
    } catch (const std::exception& error) {
        log::debug("add_currency", error.what());
        return false;
    }
}

void update_exchange_rate(Database& db, const std::string& code, double rate) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    connection.execute("UPDATE currencies SET exchange_rate = ?, last_updated = ? WHERE code = ?",
                       Json::array({rate, local_timestamp(), code}));
    tx.commit();
}

bool set_base_currency(Database& db, const std::string& code, const std::optional<std::string>& approval_token) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    // Runs inside the transaction, so the spent approval and the new rates are committed together.
    enforce_manager_approval(db, "base_currency_change", approval_token, true);
    auto found = connection.query_one("SELECT exchange_rate FROM currencies WHERE code = ?", Json::array({code}));
    if (!found) {
        tx.commit();  // the approval stays spent
        return false;
    }
    double rate = json_number((*found)["exchange_rate"]);
    // A rate of zero or less cannot be a divisor; 1.0 leaves the other rates as they are.
    if (!(rate > 0)) rate = 1.0;
    const std::string now = local_timestamp();
    // With rates A 1, B 4 and C 2, making B the base gives A 0.25, B 1 and C 0.5. Clearing is_base
    // everywhere lets the next statement mark a single row.
    connection.execute("UPDATE currencies SET exchange_rate = exchange_rate / ?, last_updated = ?, is_base = 0",
                       Json::array({rate, now}));
    // The exact 1.0 also covers a base whose unusable stored rate was replaced above.
    connection.execute("UPDATE currencies SET is_base = 1, exchange_rate = 1.0 WHERE code = ?", Json::array({code}));
    tx.commit();
    return true;
}

}  // namespace orvessa
