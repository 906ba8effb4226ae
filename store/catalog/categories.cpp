// Product categories: the active list and adding one.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_registration.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::commerce {

void register_category_operations(OperationRegistry& registry) {
    registry.add({"get_all_categories", {}, Access::logged_in()}, [](Database& db, const Args&) -> Json {
        return db.get_connection().query("SELECT * FROM categories WHERE is_active = 1 ORDER BY sort_order, id",
                                         Json::array());
    });
    registry.add({"add_category", {"name", {"color", "#1976D2"}, {"parent_id", nullptr}}, Access::needs("products_add")},
                 [](Database& db, const Args& a) -> Json {
                     Connection& connection = db.get_connection();
                     WriteTransaction tx(connection);
                     connection.execute("INSERT INTO categories (name, color, parent_id) VALUES (?, ?, ?)",
                                        Json::array({a.str("name"), a["color"], a["parent_id"]}));
                     int64_t id = connection.last_insert_rowid();
                     tx.commit();
                     return id;
                 });
}

}  // namespace orvessa::commerce
