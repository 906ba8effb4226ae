// Ledger writes and activity reads for both party kinds.
#include "store/parties/party_ledger.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "store/parties/party_kinds.hpp"
#include "store/parties/party_ledger_internal.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

using namespace commerce;

namespace commerce {

int64_t add_party_transaction(Database& db, const PartyKind& kind, const PartyTransaction& t) {
    const double amount = std::fabs(t.amount);
    const double rate = effective_rate(t.exchange_rate);
    const double base = round_money(amount * rate, 2);
    const double change = raises_balance(kind, t.transaction_type) ? base : -base;

    Connection& connection = db.get_connection();
    WriteTransaction tx(connection, Durability::Full);
    // A relative update inside the write transaction: concurrent documents never lose each other's change.
    Statement move = connection.cached(std::string("UPDATE ") + kind.table +
                                       " SET balance = ROUND(COALESCE(balance, 0) + ?, 2) WHERE id = ?");
    move.bind_double(1, change).bind_int(2, t.party_id);
    move.run();
    if (connection.changes() == 0) throw UserError("not_found", kind.not_found);

    Statement insert = connection.cached(
        std::string("INSERT INTO ") + kind.ledger + " (" + kind.id_column +
        ", transaction_type, amount, reference_type, reference_id, notes, user_id, currency_code, exchange_rate, "
        "project_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind_int(1, t.party_id).bind_text(2, t.transaction_type).bind_double(3, amount);
    insert.bind(4, t.reference_type).bind(5, t.reference_id).bind(6, t.notes).bind(7, t.user_id);
    insert.bind_text(8, t.currency_code.empty() ? "ILS" : t.currency_code).bind_double(9, rate);
    insert.bind(10, t.project_id).bind_text(11, utc_timestamp());
    insert.run();
    int64_t id = connection.last_insert_rowid();
    tx.commit();
    db.invalidate_reporting_caches();
    return id;
}

Json party_activity(Database& db, const PartyKind& kind, int64_t party_id, const std::optional<std::string>& start_date,
                    const std::optional<std::string>& end_date) {
    std::string sql = std::string("SELECT * FROM ") + kind.ledger + " WHERE " + kind.id_column + " = ?";
    Json params = Json::array({party_id});
    if (start_date && !start_date->empty()) {
        sql += " AND created_at >= ?";
        params.push_back(*start_date + " 00:00:00");
    }
    if (end_date && !end_date->empty()) {
        sql += " AND created_at <= ?";
        params.push_back(*end_date + " 23:59:59");
    }
    sql += " ORDER BY created_at, id";
    return db.get_connection().query(sql, params);
}

}  // namespace commerce

int64_t add_customer_transaction(Database& db, const PartyTransaction& transaction) {
    return add_party_transaction(db, customer_kind(), transaction);
}

int64_t add_supplier_transaction(Database& db, const PartyTransaction& transaction) {
    return add_party_transaction(db, supplier_kind(), transaction);
}

Json get_customer_activity(Database& db, int64_t customer_id, const std::optional<std::string>& start_date,
                           const std::optional<std::string>& end_date) {
    return party_activity(db, customer_kind(), customer_id, start_date, end_date);
}

Json get_supplier_activity(Database& db, int64_t supplier_id, const std::optional<std::string>& start_date,
                           const std::optional<std::string>& end_date) {
    return party_activity(db, supplier_kind(), supplier_id, start_date, end_date);
}

}  // namespace orvessa
