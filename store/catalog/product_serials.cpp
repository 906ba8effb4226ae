// Serial numbers of products sold piece by piece.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/catalog/catalog_requests.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace commerce {

namespace {

struct SerialsQuery {
    Json product_id;
    Json status;
    static auto fields() {
        return std::tuple{field("product_id", &SerialsQuery::product_id), field("status", &SerialsQuery::status, "in_stock")};
    }
};

struct SerialsAdd {
    int64_t product_id = 0;
    Json serials;
    Json purchase_item_id;
    static auto fields() {
        using R = SerialsAdd;
        return std::tuple{field("product_id", &R::product_id), field("serials", &R::serials),
                          field("purchase_item_id", &R::purchase_item_id, nullptr)};
    }
};

struct SerialStatus {
    int64_t product_id = 0;
    std::string serial_number;
    std::string status;
    Json invoice_item_id;
    static auto fields() {
        using R = SerialStatus;
        return std::tuple{field("product_id", &R::product_id), field("serial_number", &R::serial_number),
                          field("status", &R::status), field("invoice_item_id", &R::invoice_item_id, nullptr),
                          accepted("commit", true)};
    }
};

}  // namespace

void register_serial_operations(OperationRegistry& registry) {
    registry.add<SerialsQuery>({"get_product_serials", Access::logged_in()}, [](Database& db, const SerialsQuery& q) -> Json {
        std::string sql = "SELECT * FROM product_serials WHERE product_id = ?";
        Json params = Json::array({q.product_id});
        if (!is_blank(q.status)) {
            sql += " AND status = ?";
            params.push_back(value_text(q.status));
        }
        return db.get_connection().query(sql + " ORDER BY id", params);
    });
    registry.add<ProductRef>({"get_available_serials", Access::logged_in()}, [](Database& db, const ProductRef& q) -> Json {
        Json serials = Json::array();
        for (const Json& row : db.get_connection().query(
                 "SELECT serial_number FROM product_serials WHERE product_id = ? AND status = 'in_stock' ORDER BY id",
                 Json::array({q.product_id})))
            serials.push_back(row["serial_number"]);
        return serials;
    });
    registry.add<SerialsAdd>({"add_product_serials", Access::needs("products_edit")}, [](Database& db, const SerialsAdd& q) -> Json {
        orvessa::add_product_serials(db, q.product_id, q.serials, q.purchase_item_id);
        return nullptr;
    });
    registry.add<SerialStatus>({"update_serial_status", Access::needs("products_edit")}, [](Database& db, const SerialStatus& q) -> Json {
        return orvessa::update_serial_status(db, q.product_id, q.serial_number, q.status, q.invoice_item_id);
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
