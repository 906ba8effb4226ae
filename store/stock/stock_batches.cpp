// Expiry batches: a record of expiry dates per product, with the expiring and expired lists.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/stock/stock_registration.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::commerce {
namespace {

// Expiry dates are the shop's calendar dates, so "today" and "now" are the local ones: just after midnight
// in a zone east of UTC, yesterday's batch is already expired.
Json today_and_now() { return Json::array({today(), local_timestamp()}); }

Json get_product_batches(Database& db, const Json& product_id, bool include_expired) {
    std::string sql =
        "SELECT b.*, p.name AS product_name, p.barcode FROM product_batches b "
        "LEFT JOIN products p ON p.id = b.product_id WHERE b.is_active = 1";
    Json params = Json::array();
    if (!is_blank(product_id)) {
        sql += " AND b.product_id = ?";
        params.push_back(product_id);
    }
    if (!include_expired) {
        sql += " AND b.expiry_date >= ?";
        params.push_back(today());
    }
    return db.get_connection().query(sql + " ORDER BY b.expiry_date, b.id", params);
}

Json get_expiring_products(Database& db, int64_t days, const Json& limit) {
    Json key = Json::array({"get_expiring_products", days, limit});
    if (auto cached = db.memo().get(key)) return *cached;
    Json params = today_and_now();
    params.push_back(days);
    std::string sql =
        "SELECT b.*, p.name AS product_name, p.barcode, julianday(b.expiry_date) - julianday(?2) AS days_remaining "
        "FROM product_batches b LEFT JOIN products p ON p.id = b.product_id "
        "WHERE b.is_active = 1 AND b.quantity > 0 AND b.expiry_date >= ?1 "
        "AND b.expiry_date <= date(?1, '+' || ?3 || ' days') ORDER BY b.expiry_date, b.id";
    if (!limit.is_null()) {
        sql += " LIMIT ?4";
        params.push_back(limit);
    }
    Json rows = db.get_connection().query(sql, params);
    db.memo().set(key, rows, memo_lifetime("get_expiring_products"));
    return rows;
}

Json get_expired_products(Database& db) {
    return db.get_connection().query(
        "SELECT b.*, p.name AS product_name, p.barcode, julianday(?2) - julianday(b.expiry_date) AS days_expired "
        "FROM product_batches b LEFT JOIN products p ON p.id = b.product_id "
        "WHERE b.is_active = 1 AND b.quantity > 0 AND b.expiry_date < ?1 ORDER BY b.expiry_date, b.id",
        today_and_now());
}

int64_t write_and_commit(Database& db, const std::string& sql, const Json& params) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    int64_t changed = connection.execute(sql, params);
    tx.commit();
    return changed;
}

}  // namespace

void register_batch_operations(OperationRegistry& registry) {
    registry.add({"add_product_batch",
                 {"product_id", "expiry_date", "quantity", {"batch_number", nullptr}, {"notes", nullptr}}, Access::needs("inventory_adjust")},
                 [](Database& db, const Args& a) -> Json {
                     Connection& connection = db.get_connection();
                     WriteTransaction tx(connection);
                     connection.execute(
                         "INSERT INTO product_batches (product_id, batch_number, expiry_date, quantity, notes, "
                         "created_at) VALUES (?, ?, ?, ?, ?, ?)",
                         Json::array({a["product_id"], a["batch_number"], trim_text(a.str("expiry_date")),
                                      a.num("quantity"), a["notes"], utc_timestamp()}));
                     int64_t id = connection.last_insert_rowid();
                     tx.commit();
                     return id;
                 });
    registry.add({"get_product_batches", {{"product_id", nullptr}, {"include_expired", false}}, Access::needs("inventory_view")},
                 [](Database& db, const Args& a) -> Json {
                     return get_product_batches(db, a["product_id"], a.flag("include_expired"));
                 });
    registry.add({"delete_product_batch", {"batch_id"}, Access::needs("inventory_adjust")}, [](Database& db, const Args& a) -> Json {
        write_and_commit(db, "UPDATE product_batches SET is_active = 0 WHERE id = ?", Json::array({a["batch_id"]}));
        return nullptr;
    });
    registry.add({"get_expiring_products", {{"days", 30}, {"limit", nullptr}}, Access::needs("inventory_view"), Memo{20, kProductCaches}}, [](Database& db, const Args& a) -> Json {
        return get_expiring_products(db, a.integer("days"), a["limit"]);
    });
    registry.add({"get_expired_products", {}, Access::needs("inventory_view")}, [](Database& db, const Args&) -> Json { return get_expired_products(db); });
    registry.add({"deduct_from_batch", {"batch_id", "quantity"}, Access::needs("inventory_adjust")}, [](Database& db, const Args& a) -> Json {
        return write_and_commit(db, "UPDATE product_batches SET quantity = quantity - ?1 WHERE id = ?2 AND quantity >= ?1",
                                Json::array({a.num("quantity"), a["batch_id"]})) > 0;
    });
}

}  // namespace orvessa::commerce
