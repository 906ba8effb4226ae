// Selling units, variants and modifiers of a product.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/schema/named_fields.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::commerce {
namespace {

const std::set<std::string> kNotSettable = {"id"};

// A unit stands for a positive number of base pieces: 0 or less could not divide stock or price.
void require_positive_unit_size(const Json& quantity_per_unit) {
    if (!quantity_per_unit.is_number() && !quantity_per_unit.is_string())
        throw UserError("invalid_quantity", "كمية الوحدة يجب أن تكون أكبر من صفر", "A unit's quantity must be greater than zero");
    if (json_number(quantity_per_unit) <= 0) throw UserError("invalid_quantity", "كمية الوحدة يجب أن تكون أكبر من صفر", "A unit's quantity must be greater than zero");
}

Json blank_as_null(const Json& value) { return is_blank(value) ? Json(nullptr) : Json(trim_text(as_text(value))); }

int64_t insert_and_commit(Database& db, const std::string& sql, const Json& params) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    connection.execute(sql, params);
    int64_t id = connection.last_insert_rowid();
    tx.commit();
    return id;
}

void execute_and_commit(Database& db, const std::string& sql, const Json& params) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    connection.execute(sql, params);
    tx.commit();
}

void update_product_unit(Database& db, int64_t unit_id, Json fields) {
    require_table_columns("product_units", fields, kNotSettable);
    if (fields.contains("quantity_per_unit")) require_positive_unit_size(fields["quantity_per_unit"]);
    if (fields.contains("barcode")) fields["barcode"] = blank_as_null(fields["barcode"]);
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    update_named_columns(connection, "product_units", unit_id, fields, kNotSettable);
    tx.commit();
}

}  // namespace

void register_unit_operations(OperationRegistry& registry) {
    registry.add({"get_product_units", {"product_id"}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        return db.get_connection().query(
            "SELECT * FROM product_units WHERE product_id = ? ORDER BY quantity_per_unit, id",
            Json::array({a["product_id"]}));
    });
    registry.add({"add_product_unit",
                 {"product_id", "unit_name", {"barcode", nullptr}, "quantity_per_unit", {"sell_price", nullptr},
                  {"cost_price", nullptr}, {"is_default", 0}, {"commit", true}}, Access::needs("products_add")},
                 [](Database& db, const Args& a) -> Json {
                     require_positive_unit_size(a["quantity_per_unit"]);
                     return insert_and_commit(
                         db,
                         "INSERT INTO product_units (product_id, unit_name, barcode, quantity_per_unit, sell_price, "
                         "cost_price, is_default) VALUES (?, ?, ?, ?, ?, ?, ?)",
                         Json::array({a["product_id"], a.str("unit_name"), blank_as_null(a["barcode"]),
                                      a.num("quantity_per_unit"), a["sell_price"], a["cost_price"],
                                      a.flag("is_default") ? 1 : 0}));
                 });
    std::vector<Param> unit_params = {"unit_id", {"commit", true}};
    for (Param& param : column_params("product_units", kNotSettable)) unit_params.push_back(std::move(param));
    registry.add({"update_product_unit", unit_params, Access::needs("products_edit")}, [](Database& db, const Args& a) -> Json {
        update_product_unit(db, a.integer("unit_id"), given_columns(a, "product_units", kNotSettable));
        return nullptr;
    });
    registry.add({"delete_product_unit", {"unit_id"}, Access::needs("products_delete")}, [](Database& db, const Args& a) -> Json {
        execute_and_commit(db, "DELETE FROM product_units WHERE id = ?", Json::array({a["unit_id"]}));
        return nullptr;
    });

    registry.add({"get_product_variants", {"product_id"}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        return db.get_connection().query(
            "SELECT * FROM product_variants WHERE product_id = ? AND COALESCE(is_active, 1) = 1 ORDER BY id",
            Json::array({a["product_id"]}));
    });
    registry.add({"add_product_variant",
                 {"product_id", "variant_name", {"barcode", nullptr}, {"sell_price", nullptr},
                  {"cost_price", nullptr}, {"stock_qty", 0}, {"attributes_json", nullptr}}, Access::needs("products_add")},
                 [](Database& db, const Args& a) -> Json {
                     return insert_and_commit(
                         db,
                         "INSERT INTO product_variants (product_id, variant_name, barcode, sell_price, cost_price, "
                         "stock_qty, attributes_json) VALUES (?, ?, ?, ?, ?, ?, ?)",
                         Json::array({a["product_id"], a.str("variant_name"), blank_as_null(a["barcode"]),
                                      a["sell_price"], a["cost_price"], a.num("stock_qty"), a["attributes_json"]}));
                 });
    registry.add({"delete_product_variant", {"variant_id"}, Access::needs("products_delete")}, [](Database& db, const Args& a) -> Json {
        execute_and_commit(db, "UPDATE product_variants SET is_active = 0 WHERE id = ?", Json::array({a["variant_id"]}));
        return nullptr;
    });

    registry.add({"get_product_modifiers", {"product_id"}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        return db.get_connection().query("SELECT * FROM product_modifiers WHERE product_id = ? ORDER BY id",
                                         Json::array({a["product_id"]}));
    });
    registry.add({"add_product_modifier", {"product_id", "name", {"price_adjustment", 0}}, Access::needs("products_add")},
                 [](Database& db, const Args& a) -> Json {
                     return insert_and_commit(
                         db, "INSERT INTO product_modifiers (product_id, name, price_adjustment) VALUES (?, ?, ?)",
                         Json::array({a["product_id"], a.str("name"), a.num("price_adjustment")}));
                 });
    registry.add({"delete_product_modifier", {"modifier_id"}, Access::needs("products_delete")}, [](Database& db, const Args& a) -> Json {
        // The modifier's component lines name it, so they go with it.
        Connection& connection = db.get_connection();
        WriteTransaction tx(connection);
        connection.execute("DELETE FROM modifier_components WHERE modifier_id = ?", Json::array({a["modifier_id"]}));
        connection.execute("DELETE FROM product_modifiers WHERE id = ?", Json::array({a["modifier_id"]}));
        tx.commit();
        return nullptr;
    });
}

}  // namespace orvessa::commerce
