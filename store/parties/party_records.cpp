// Customer and supplier records and their lists.
#include "store/parties/party_records.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/schema/named_fields.hpp"
#include "store/parties/party_kinds.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/json_optional.hpp"
#include "store/core/like_pattern.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

using namespace commerce;

// Reads, adds and updates customers and suppliers. The shared helpers take a PartyKind and splice
// its table name into the SQL, while values travel as bound parameters. The public functions
// mostly just pick the kind; the two inserts carry their own SQL because their columns differ.
// Writes validate their input first, then run inside a WriteTransaction and commit once the
// statements are done. The columns listed here go both to the column check and to the update
// itself in update_party, so the two steps work from the same list.
const std::set<std::string>& party_columns_not_settable() {
    static const std::set<std::string> columns = {"id", "balance", "loyalty_points"};
    return columns;
}

namespace {

// A party is found and shown by its name: a blank one is refused before anything is written.
void require_name(const PartyKind& kind, const std::string& name) {
    // Whitespace alone counts as blank, but the trimmed copy serves just this test: the callers go
    // on to write the name as it was given.
    if (!trim_text(name).empty()) return;
    // Compares addresses, not contents, so the kind passed in must be the very object
    // customer_kind() returns; a copy of it would fall through to the supplier's message.
    if (&kind == &customer_kind())
        throw UserError("name_required", "اسم العميل مطلوب", "The customer's name is required");
    throw UserError("name_required", "اسم المورد مطلوب", "The supplier's name is required");
}

Json active_parties(Database& db, const PartyKind& kind) {
    return db.get_connection().query(std::string("SELECT * FROM ") + kind.table + " WHERE is_active = 1 ORDER BY id",
                                     Json::array());
}

// Has no is_active filter, unlike the list reads, so a deactivated party can still be opened by
// its id.
Json party_by_id(Database& db, const PartyKind& kind, int64_t id) {
    auto row = db.get_connection().query_one(std::string("SELECT * FROM ") + kind.table + " WHERE id = ?",
                                             Json::array({id}));
    return row ? *row : Json(nullptr);
}

void update_party(Database& db, const PartyKind& kind, int64_t id, const Json& fields) {
    require_table_columns(kind.table, fields, party_columns_not_settable());
    // A partial update may leave the name out, but a name that is present must be usable: null or
    // a number becomes an empty string here and is refused like a blank one.
    if (fields.contains("name")) require_name(kind, fields["name"].is_string() ? fields["name"].get<std::string>() : "");
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    // An UPDATE that matches no row is not an error in SQL, so existence is tested first, in the
    // same transaction as the write. Deactivated parties pass the test and can be edited.
    bool exists = connection.scalar("SELECT 1 FROM " + std::string(kind.table) + " WHERE id = ?", Json::array({id}))
                      .has_value();
    if (!exists) throw UserError("not_found", "السجل المطلوب غير موجود", "No such record");
    update_named_columns(connection, kind.table, id, fields, party_columns_not_settable());
    tx.commit();
}

Json party_list(Database& db, const PartyKind& kind, const char* positive_total, const std::string& search_text,
                int64_t limit, int64_t offset, bool with_totals) {
    Connection& connection = db.get_connection();
    const std::string table = kind.table;
    // Numbered parameters let one clause serve both queries and use the pattern twice: ?1 is the
    // raw text, which when empty lets every active party through, and ?2 is the LIKE pattern, with
    // the backslash as its escape character.
    const std::string where =
        " WHERE is_active = 1 AND (?1 = '' OR name LIKE ?2 ESCAPE '\\' OR COALESCE(phone, '') LIKE ?2 ESCAPE '\\')";
    const Json match = Json::array({search_text, like_contains_pattern(search_text)});

    Json rows = connection.query("SELECT * FROM " + table + where + " ORDER BY id DESC LIMIT ?3 OFFSET ?4",
                                 Json::array({match[0], match[1], limit, offset}));
    if (!with_totals) return {{"rows", rows}};
    // An aggregate without GROUP BY gives one row even when nothing matches, so the result is
    // dereferenced directly; SUM over no rows is NULL, hence the COALESCE around each sum.
    // Balances of 100, -30 and 0 give positive 100, credit 30 and total_balance 70.
    Json totals = *connection.query_one(
        "SELECT COUNT(*) AS total_count, "
        "COALESCE(SUM(CASE WHEN balance > 0 THEN balance ELSE 0 END), 0) AS positive, "
        "COALESCE(SUM(CASE WHEN balance < 0 THEN -balance ELSE 0 END), 0) AS credit, "
        "COALESCE(SUM(balance), 0) AS total_balance FROM " + table + where,
        match);
    return {{"rows", rows},
            {"total_count", totals["total_count"]},
            {positive_total, round_money(row_number(totals, "positive"))},
            {"total_credit", round_money(row_number(totals, "credit"))},
            {"total_balance", round_money(row_number(totals, "total_balance"))}};
}

}  // namespace

Json get_all_customers(Database& db) { return active_parties(db, customer_kind()); }
Json get_customer_by_id(Database& db, int64_t customer_id) { return party_by_id(db, customer_kind(), customer_id); }

int64_t add_customer(Database& db, const NewCustomer& customer) {
    require_name(customer_kind(), customer.name);
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    // An empty type or currency falls back to the same values as the defaults in NewCustomer,
    // which a caller passing "" would otherwise override. Columns left out, such as balance and
    // loyalty_points, start at the table's own defaults.
    connection.execute(
        "INSERT INTO customers (name, phone, address, customer_type, credit_limit, preferred_currency, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        Json::array({customer.name, optional_json(customer.phone), optional_json(customer.address),
                     customer.customer_type.empty() ? "retail" : customer.customer_type, customer.credit_limit,
                     customer.preferred_currency.empty() ? "ILS" : customer.preferred_currency, utc_timestamp()}));
    // SQLite remembers just the latest rowid of a connection, so it is read before any other
    // insert can replace it.
    int64_t id = connection.last_insert_rowid();
    tx.commit();
    return id;
}

void update_customer(Database& db, int64_t customer_id, const Json& fields) {
    update_party(db, customer_kind(), customer_id, fields);
}

Json get_all_suppliers(Database& db) { return active_parties(db, supplier_kind()); }
Json get_supplier_by_id(Database& db, int64_t supplier_id) { return party_by_id(db, supplier_kind(), supplier_id); }

int64_t add_supplier(Database& db, const std::string& name, const std::optional<std::string>& phone,
                     const std::optional<std::string>& address) {
    require_name(supplier_kind(), name);
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    connection.execute("INSERT INTO suppliers (name, phone, address, created_at) VALUES (?, ?, ?, ?)",
                       Json::array({name, optional_json(phone), optional_json(address), utc_timestamp()}));
    int64_t id = connection.last_insert_rowid();
    tx.commit();
    return id;
}

void update_supplier(Database& db, int64_t supplier_id, const Json& fields) {
    update_party(db, supplier_kind(), supplier_id, fields);
}

Json get_customers_for_list(Database& db, const std::string& search_text, int64_t limit, int64_t offset,
                            bool with_totals) {
    return party_list(db, customer_kind(), "total_debt", search_text, limit, offset, with_totals);
}

Json get_suppliers_for_list(Database& db, const std::string& search_text, int64_t limit, int64_t offset,
                            bool with_totals) {
    return party_list(db, supplier_kind(), "total_dues", search_text, limit, offset, with_totals);
}

}  // namespace orvessa
