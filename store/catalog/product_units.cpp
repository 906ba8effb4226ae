// Selling units, variants and modifiers of a product.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/schema/named_fields.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/catalog/catalog_requests.hpp"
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

struct UnitAdd {
    Json product_id;
    std::string unit_name;
    Json barcode;
    Json quantity_per_unit;
    Json sell_price;
    Json cost_price;
    bool is_default = false;
    static auto fields() {
        using R = UnitAdd;
        return std::tuple{field("product_id", &R::product_id), field("unit_name", &R::unit_name), field("barcode", &R::barcode, nullptr),
                          field("quantity_per_unit", &R::quantity_per_unit), field("sell_price", &R::sell_price, nullptr),
                          field("cost_price", &R::cost_price, nullptr), field("is_default", &R::is_default, 0),
                          accepted("commit", true)};
    }
};

struct UnitId {
    Json unit_id;
    static auto fields() { return std::tuple{field("unit_id", &UnitId::unit_id)}; }
};

// Its columns are the table's own, read by name from the table's definition.
struct UnitChange {
    int64_t unit_id = 0;
    Json columns;
    static auto fields() {
        return std::tuple{field("unit_id", &UnitChange::unit_id), accepted("commit", true),
                          given_keywords(column_params("product_units", kNotSettable), &UnitChange::columns)};
    }
};

struct VariantAdd {
    Json product_id;
    std::string variant_name;
    Json barcode;
    Json sell_price;
    Json cost_price;
    double stock_qty = 0;
    Json attributes_json;
    static auto fields() {
        using R = VariantAdd;
        return std::tuple{field("product_id", &R::product_id), field("variant_name", &R::variant_name),
                          field("barcode", &R::barcode, nullptr), field("sell_price", &R::sell_price, nullptr),
                          field("cost_price", &R::cost_price, nullptr), field("stock_qty", &R::stock_qty, 0),
                          field("attributes_json", &R::attributes_json, nullptr)};
    }
};

struct VariantId {
    Json variant_id;
    static auto fields() { return std::tuple{field("variant_id", &VariantId::variant_id)}; }
};

struct ModifierAdd {
    Json product_id;
    std::string name;
    double price_adjustment = 0;
    static auto fields() {
        using R = ModifierAdd;
        return std::tuple{field("product_id", &R::product_id), field("name", &R::name),
                          field("price_adjustment", &R::price_adjustment, 0)};
    }
};

struct ModifierId {
    Json modifier_id;
    static auto fields() { return std::tuple{field("modifier_id", &ModifierId::modifier_id)}; }
};

}  // namespace

void register_unit_operations(OperationRegistry& registry) {
    registry.add<ProductRef>({"get_product_units", Access::logged_in()}, [](Database& db, const ProductRef& q) -> Json {
        return db.get_connection().query(
            "SELECT * FROM product_units WHERE product_id = ? ORDER BY quantity_per_unit, id",
            Json::array({q.product_id}));
    });
    registry.add<UnitAdd>({"add_product_unit", Access::needs("products_add")}, [](Database& db, const UnitAdd& unit) -> Json {
        require_positive_unit_size(unit.quantity_per_unit);
        return insert_and_commit(
            db,
            "INSERT INTO product_units (product_id, unit_name, barcode, quantity_per_unit, sell_price, "
            "cost_price, is_default) VALUES (?, ?, ?, ?, ?, ?, ?)",
            Json::array({unit.product_id, unit.unit_name, blank_as_null(unit.barcode), json_number(unit.quantity_per_unit),
                         unit.sell_price, unit.cost_price, unit.is_default ? 1 : 0}));
    });
    registry.add<UnitChange>({"update_product_unit", Access::needs("products_edit")}, [](Database& db, const UnitChange& q) -> Json {
        update_product_unit(db, q.unit_id, q.columns);
        return nullptr;
    });
    registry.add<UnitId>({"delete_product_unit", Access::needs("products_delete")}, [](Database& db, const UnitId& q) -> Json {
        execute_and_commit(db, "DELETE FROM product_units WHERE id = ?", Json::array({q.unit_id}));
        return nullptr;
    });

    registry.add<ProductRef>({"get_product_variants", Access::logged_in()}, [](Database& db, const ProductRef& q) -> Json {
        return db.get_connection().query(
            "SELECT * FROM product_variants WHERE product_id = ? AND COALESCE(is_active, 1) = 1 ORDER BY id",
            Json::array({q.product_id}));
    });
    registry.add<VariantAdd>({"add_product_variant", Access::needs("products_add")}, [](Database& db, const VariantAdd& variant) -> Json {
        return insert_and_commit(
            db,
            "INSERT INTO product_variants (product_id, variant_name, barcode, sell_price, cost_price, "
            "stock_qty, attributes_json) VALUES (?, ?, ?, ?, ?, ?, ?)",
            Json::array({variant.product_id, variant.variant_name, blank_as_null(variant.barcode), variant.sell_price,
                         variant.cost_price, variant.stock_qty, variant.attributes_json}));
    });
    registry.add<VariantId>({"delete_product_variant", Access::needs("products_delete")}, [](Database& db, const VariantId& q) -> Json {
        execute_and_commit(db, "UPDATE product_variants SET is_active = 0 WHERE id = ?", Json::array({q.variant_id}));
        return nullptr;
    });

    registry.add<ProductRef>({"get_product_modifiers", Access::logged_in()}, [](Database& db, const ProductRef& q) -> Json {
        return db.get_connection().query("SELECT * FROM product_modifiers WHERE product_id = ? ORDER BY id",
                                         Json::array({q.product_id}));
    });
    registry.add<ModifierAdd>({"add_product_modifier", Access::needs("products_add")}, [](Database& db, const ModifierAdd& modifier) -> Json {
        return insert_and_commit(db, "INSERT INTO product_modifiers (product_id, name, price_adjustment) VALUES (?, ?, ?)",
                                 Json::array({modifier.product_id, modifier.name, modifier.price_adjustment}));
    });
    registry.add<ModifierId>({"delete_product_modifier", Access::needs("products_delete")}, [](Database& db, const ModifierId& q) -> Json {
        // The modifier's component lines name it, so they go with it.
        Connection& connection = db.get_connection();
        WriteTransaction tx(connection);
        connection.execute("DELETE FROM modifier_components WHERE modifier_id = ?", Json::array({q.modifier_id}));
        connection.execute("DELETE FROM product_modifiers WHERE id = ?", Json::array({q.modifier_id}));
        tx.commit();
        return nullptr;
    });
}

}  // namespace orvessa::commerce
