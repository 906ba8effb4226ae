// Expiry batches: a record of expiry dates per product, with the expiring and expired lists.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/calendar_dates.hpp"
#include "store/stock/stock_registration.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/typed_request.hpp"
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

struct BatchAdd {
    Json product_id;
    std::string expiry_date;
    double quantity = 0;
    Json batch_number;
    Json notes;
    static auto fields() {
        using R = BatchAdd;
        return std::tuple{field("product_id", &R::product_id), parsed("expiry_date", &R::expiry_date, calendar_date),
                          field("quantity", &R::quantity), field("batch_number", &R::batch_number, nullptr),
                          field("notes", &R::notes, nullptr)};
    }
};

struct BatchesQuery {
    Json product_id;
    bool include_expired = false;
    static auto fields() {
        return std::tuple{field("product_id", &BatchesQuery::product_id, nullptr),
                          field("include_expired", &BatchesQuery::include_expired, false)};
    }
};

struct BatchId {
    Json batch_id;
    static auto fields() { return std::tuple{field("batch_id", &BatchId::batch_id)}; }
};

struct ExpiringQuery {
    int64_t days = 30;
    Json limit;
    static auto fields() {
        return std::tuple{field("days", &ExpiringQuery::days, 30), field("limit", &ExpiringQuery::limit, nullptr)};
    }
};

struct BatchDeduction {
    Json batch_id;
    double quantity = 0;
    static auto fields() {
        return std::tuple{field("batch_id", &BatchDeduction::batch_id), field("quantity", &BatchDeduction::quantity)};
    }
};

}  // namespace

void register_batch_operations(OperationRegistry& registry) {
    registry.add<BatchAdd>({"add_product_batch", Access::needs("inventory_adjust")}, [](Database& db, const BatchAdd& batch) -> Json {
        Connection& connection = db.get_connection();
        WriteTransaction tx(connection);
        connection.execute(
            "INSERT INTO product_batches (product_id, batch_number, expiry_date, quantity, notes, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?)",
            Json::array({batch.product_id, batch.batch_number, trim_text(batch.expiry_date), batch.quantity, batch.notes,
                         utc_timestamp()}));
        int64_t id = connection.last_insert_rowid();
        tx.commit();
        return id;
    });
    registry.add<BatchesQuery>({"get_product_batches", Access::needs("inventory_view")},
                               [](Database& db, const BatchesQuery& q) -> Json {
                                   return get_product_batches(db, q.product_id, q.include_expired);
                               });
    registry.add<BatchId>({"delete_product_batch", Access::needs("inventory_adjust")}, [](Database& db, const BatchId& q) -> Json {
        write_and_commit(db, "UPDATE product_batches SET is_active = 0 WHERE id = ?", Json::array({q.batch_id}));
        return nullptr;
    });
    registry.add<ExpiringQuery>({"get_expiring_products", Access::needs("inventory_view"), Memo{20, kProductCaches}},
                                [](Database& db, const ExpiringQuery& q) -> Json { return get_expiring_products(db, q.days, q.limit); });
    registry.add<NoArguments>({"get_expired_products", Access::needs("inventory_view")},
                              [](Database& db, const NoArguments&) -> Json { return get_expired_products(db); });
    registry.add<BatchDeduction>({"deduct_from_batch", Access::needs("inventory_adjust")}, [](Database& db, const BatchDeduction& q) -> Json {
        return write_and_commit(db, "UPDATE product_batches SET quantity = quantity - ?1 WHERE id = ?2 AND quantity >= ?1",
                                Json::array({q.quantity, q.batch_id})) > 0;
    });
}

}  // namespace orvessa::commerce
