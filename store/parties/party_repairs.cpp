// Ledger repairs, each a few set-wise statements over both party kinds.
#include "store/parties/party_repairs.hpp"

#include <nlohmann/json.hpp>

#include "store/parties/party_kinds.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

using namespace commerce;

namespace {

// Repairs stored balances, ledger lines and paid amounts with set-wise UPDATE statements. The
// helpers take a PartyKind and are called once for customers and once for suppliers; each public
// function wraps its statements in one WriteTransaction and returns their results by name, so both
// halves of a repair are committed together. Balances can be recomputed in two ways: reconcile
// writes just the rows that are off, while rebuild writes the whole table after the ledger amounts
// have been made positive.
int64_t reconcile(Connection& connection, const PartyKind& kind) {
    const std::string table = kind.table;
    // The type alone decides the sign, since ABS drops the one stored with the amount: at rate 1,
    // a raising line of 100 and another type's line of -30 give 100 - 30 = 70. A NULL type falls
    // to the ELSE branch and lowers the balance. A party without lines gets 0.
    const std::string sum = "ROUND(COALESCE((SELECT SUM(CASE WHEN t.transaction_type IN " +
                            std::string(kind.raising_types) + " THEN 1 ELSE -1 END * ABS(t.amount) * " +
                            rate_sql("t") + ") FROM " + kind.ledger + " t WHERE t." + kind.id_column + " = " + table +
                            ".id), 0), 2)";
    // A stored 70.004 against a sum of 70 stays as it is, while 69.50 is rewritten. A NULL balance
    // is compared as 0, so it remains NULL when the ledger also sums to 0.
    return connection.execute(
        "UPDATE " + table + " SET balance = " + sum + " WHERE ABS(" + sum + " - COALESCE(balance, 0)) > 0.01",
        Json::array());
}

int64_t make_amounts_positive(Connection& connection, const PartyKind& kind) {
    return connection.execute(std::string("UPDATE ") + kind.ledger + " SET amount = ABS(amount) WHERE amount < 0",
                              Json::array());
}

int64_t rebuild(Connection& connection, const PartyKind& kind) {
    const std::string table = kind.table;
    connection.execute("UPDATE " + table + " SET balance = 0", Json::array());
    // There is no WHERE, so each party is written whether or not its balance was wrong; COALESCE
    // gives 0 to those without ledger lines.
    return connection.execute("UPDATE " + table + " SET balance = ROUND(COALESCE((SELECT SUM(" +
                                  signed_base_sql(kind, "t") + ") FROM " + kind.ledger + " t WHERE t." +
                                  kind.id_column + " = " + table + ".id), 0), 2)",
                              Json::array());
}

// A line is marked when its reference type, reference id and notes are all empty, with spaces
// counted as empty in the two text columns and 0 as an empty id. Once written, the note keeps the
// line from matching again, so repeated runs are harmless to it.
int64_t annotate(Connection& connection, const PartyKind& kind) {
    return connection.execute(std::string("UPDATE ") + kind.ledger +
                                  " SET notes = 'Legacy manual entry (no reference)' "
                                  "WHERE TRIM(COALESCE(reference_type, '')) = '' "
                                  "AND (reference_id IS NULL OR reference_id = '' OR reference_id = 0) "
                                  "AND TRIM(COALESCE(notes, '')) = ''",
                              Json::array());
}

}  // namespace

Json reconcile_party_balances_from_transactions(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    Json result = {{"customers_balance_reconciled", reconcile(connection, customer_kind())},
                   {"suppliers_balance_reconciled", reconcile(connection, supplier_kind())}};
    tx.commit();
    return result;
}

Json normalize_partner_transactions_and_rebuild_balances(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    // The order of the entries matters: a braced list is evaluated from left to right, so negative
    // amounts are turned positive before the rebuilds sum them.
    Json result = {{"customer_tx_negative_fixed", make_amounts_positive(connection, customer_kind())},
                   {"supplier_tx_negative_fixed", make_amounts_positive(connection, supplier_kind())},
                   {"customers_rebuilt", rebuild(connection, customer_kind())},
                   {"suppliers_rebuilt", rebuild(connection, supplier_kind())}};
    tx.commit();
    // Dropped after the commit, because a report computed between an earlier drop and the commit
    // could fill the cache with the old figures again.
    db.invalidate_reporting_caches();
    return result;
}

// Caps the paid amount at the document's total: 120 paid on a total of 100 becomes 100. A NULL in
// either column makes the comparison fail, so that row is left alone.
Json normalize_overpaid_documents(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    Json result = {
        {"invoices_fixed",
         connection.execute("UPDATE invoices SET paid_amount = total WHERE paid_amount > total", Json::array())},
        {"purchases_fixed",
         connection.execute("UPDATE purchases SET paid_amount = total WHERE paid_amount > total", Json::array())}};
    tx.commit();
    db.invalidate_reporting_caches();
    return result;
}

Json annotate_legacy_manual_partner_transactions(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    Json result = {{"customers_annotated", annotate(connection, customer_kind())},
                   {"suppliers_annotated", annotate(connection, supplier_kind())}};
    tx.commit();
    return result;
}

}  // namespace orvessa
