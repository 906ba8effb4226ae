// Serial numbers of products sold piece by piece.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace commerce {

void register_serial_operations(OperationRegistry& registry) {
    registry.add({"get_product_serials", {"product_id", {"status", "in_stock"}}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        std::string sql = "SELECT * FROM product_serials WHERE product_id = ?";
        Json params = Json::array({a["product_id"]});
        if (!is_blank(a["status"])) {
            sql += " AND status = ?";
            params.push_back(a.str("status"));
        }
        return db.get_connection().query(sql + " ORDER BY id", params);
    });
    registry.add({"get_available_serials", {"product_id"}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        Json serials = Json::array();
        for (const Json& row : db.get_connection().query(
                 "SELECT serial_number FROM product_serials WHERE product_id = ? AND status = 'in_stock' ORDER BY id",
                 Json::array({a["product_id"]})))
            serials.push_back(row["serial_number"]);
        return serials;
    });
    registry.add({"add_product_serials", {"product_id", "serials", {"purchase_item_id", nullptr}}, Access::needs("products_edit")},
                 [](Database& db, const Args& a) -> Json {
                     orvessa::add_product_serials(db, a.integer("product_id"), a["serials"], a["purchase_item_id"]);
                     return nullptr;
                 });
    registry.add({"update_serial_status",
                 {"product_id", "serial_number", "status", {"invoice_item_id", nullptr}, {"commit", true}}, Access::needs("products_edit")},
                 [](Database& db, const Args& a) -> Json {
                     return orvessa::update_serial_status(db, a.integer("product_id"), a.str("serial_number"),
                                                          a.str("status"), a["invoice_item_id"]);
                 });
}

}  // namespace commerce

void add_product_serials(Database& db, int64_t product_id, const Json& serials, const Json& purchase_item_id) {
    Connection& connection = db.get_connection();
    // Joins the purchase's transaction; called alone it is its own.
    WriteTransaction tx(connection);
    Statement upsert = connection.cached(
        "INSERT INTO product_serials (product_id, serial_number, status, purchase_item_id) VALUES (?, ?, 'in_stock', ?) "
        "ON CONFLICT (product_id, serial_number) DO UPDATE SET status = 'in_stock', "
        "purchase_item_id = excluded.purchase_item_id");
    for (const Json& value : serials.is_array() ? serials : Json::array({serials})) {
        std::string serial = commerce::trim_text(commerce::as_text(value));
        if (serial.empty()) continue;
        upsert.bind_int(1, product_id).bind_text(2, serial).bind(3, purchase_item_id).run();
    }
    tx.commit();
}

bool update_serial_status(Database& db, int64_t product_id, const std::string& serial_number,
                          const std::string& status, const Json& invoice_item_id) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    int64_t changed = connection.execute(
        "UPDATE product_serials SET status = ?, invoice_item_id = ? WHERE product_id = ? AND serial_number = ?",
        Json::array({status, invoice_item_id, product_id, commerce::trim_text(serial_number)}));
    tx.commit();
    return changed > 0;
}

}  // namespace orvessa
