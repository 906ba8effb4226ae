// The product form's save: the product and everything hanging off it (units, variants, modifiers, components,
// serials, batches) written in one transaction, so a clash on the last unit's barcode leaves nothing half-saved.
#include <nlohmann/json.hpp>
#include <set>

#include "store/access/audit.hpp"
#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::commerce {
namespace {

const Json& member(const Json& entry, const char* name) {
    static const Json kNull = nullptr;
    auto found = entry.find(name);
    return found == entry.end() ? kNull : *found;
}

Json code_or_null(const Json& value) { return is_blank(value) ? Json(nullptr) : Json(trim_text(as_text(value))); }
Json number_or_null(const Json& value) { return is_blank(value) ? Json(nullptr) : Json(json_number(value)); }
const Json& list_of(const Json& parts, const char* name) {
    static const Json kEmpty = Json::array();
    const Json& list = member(parts, name);
    return list.is_array() ? list : kEmpty;
}

// Every barcode the form brings must be free in the catalog (this product's own rows aside) and used once.
void require_free_codes(Database& db, const Json& fields, const Json& parts, const Json& product_id) {
    std::set<std::string> seen;
    auto check = [&](const Json& value) {
        Json code = code_or_null(value);
        if (code.is_null()) return;
        std::string text = code.get<std::string>();
        if (!seen.insert(text).second || !is_barcode_available(db, code, product_id))
            throw UserError("barcode_taken", "الباركود '" + text + "' مسجل مسبقاً لمنتج آخر",
                            "The barcode '" + text + "' already belongs to another product");
    };
    check(member(fields, "barcode"));
    for (const Json& unit : list_of(parts, "units")) check(member(unit, "barcode"));
    for (const Json& variant : list_of(parts, "variants")) {
        // A variant kept from before keeps its own code without clashing with itself.
        if (!is_blank(member(variant, "id"))) continue;
        check(member(variant, "barcode"));
    }
}

void write_units(Connection& connection, int64_t product_id, const Json& units) {
    connection.execute("DELETE FROM product_units WHERE product_id = ?", Json::array({product_id}));
    for (const Json& unit : units) {
        std::string name = trim_text(as_text(member(unit, "unit_name")));
        if (name.empty()) continue;
        if (json_number(member(unit, "quantity_per_unit")) <= 0)
            throw UserError("unit_size", "كمية الوحدة يجب أن تكون أكبر من صفر", "A unit must hold more than zero pieces");
        connection.execute(
            "INSERT INTO product_units (product_id, unit_name, barcode, quantity_per_unit, sell_price, cost_price, "
            "is_default) VALUES (?, ?, ?, ?, ?, ?, ?)",
            Json::array({product_id, name, code_or_null(member(unit, "barcode")),
                         json_number(member(unit, "quantity_per_unit")), number_or_null(member(unit, "sell_price")),
                         number_or_null(member(unit, "cost_price")), json_flag(member(unit, "is_default")) ? 1 : 0}));
    }
}

// Variants are never deleted (sales name them): those left out of the form are deactivated.
void write_variants(Connection& connection, int64_t product_id, const Json& variants) {
    std::set<int64_t> kept;
    for (const Json& variant : variants) {
        std::string name = trim_text(as_text(member(variant, "variant_name")));
        if (name.empty()) continue;
        Json values = Json::array({name, code_or_null(member(variant, "barcode")),
                                   number_or_null(member(variant, "sell_price")),
                                   number_or_null(member(variant, "cost_price")),
                                   json_number(member(variant, "stock_qty"))});
        if (auto id = positive_id(member(variant, "id"))) {
            values.push_back(*id);
            values.push_back(product_id);
            connection.execute(
                "UPDATE product_variants SET variant_name = ?, barcode = ?, sell_price = ?, cost_price = ?, "
                "stock_qty = ?, is_active = 1 WHERE id = ? AND product_id = ?",
                values);
            kept.insert(*id);
        } else {
            values.insert(values.begin(), product_id);
            connection.execute(
                "INSERT INTO product_variants (product_id, variant_name, barcode, sell_price, cost_price, stock_qty) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                values);
            kept.insert(connection.last_insert_rowid());
        }
    }
    Json existing = connection.query("SELECT id FROM product_variants WHERE product_id = ?", Json::array({product_id}));
    for (const Json& row : existing)
        if (!kept.count(row["id"].get<int64_t>()))
            connection.execute("UPDATE product_variants SET is_active = 0 WHERE id = ?", Json::array({row["id"]}));
}

void write_modifiers(Connection& connection, int64_t product_id, const Json& modifiers) {
    connection.execute(
        "DELETE FROM modifier_components WHERE modifier_id IN (SELECT id FROM product_modifiers WHERE product_id = ?)",
        Json::array({product_id}));
    connection.execute("DELETE FROM product_modifiers WHERE product_id = ?", Json::array({product_id}));
    for (const Json& modifier : modifiers) {
        std::string name = trim_text(as_text(member(modifier, "name")));
        if (name.empty()) continue;
        connection.execute("INSERT INTO product_modifiers (product_id, name, price_adjustment) VALUES (?, ?, ?)",
                           Json::array({product_id, name, json_number(member(modifier, "price_adjustment"))}));
    }
}

void write_components(Connection& connection, int64_t product_id, const Json& components) {
    connection.execute("DELETE FROM product_components WHERE product_id = ?", Json::array({product_id}));
    for (const Json& component : components) {
        double quantity = json_number(member(component, "quantity"));
        if (quantity <= 0) throw UserError("كمية المكون يجب أن تكون أكبر من صفر");
        auto id = positive_id(member(component, "component_product_id"));
        auto row = id ? product_row(connection, *id) : std::nullopt;
        if (!row) throw UserError("المكون المحدد غير موجود");
        if (!flag_of(*row, "is_raw_material"))
            throw UserError("الصنف '" + as_text((*row)["name"]) + "' ليس مادة خام، ولا يمكن إضافته كمكون");
        connection.execute("INSERT INTO product_components (product_id, component_product_id, quantity) VALUES (?, ?, ?)",
                           Json::array({product_id, *id, quantity}));
    }
}

void add_serials(Connection& connection, int64_t product_id, const Json& serials) {
    for (const Json& serial : serials) {
        std::string text = trim_text(as_text(serial));
        if (text.empty()) continue;
        connection.execute(
            "INSERT INTO product_serials (product_id, serial_number, status) VALUES (?, ?, 'in_stock') "
            "ON CONFLICT DO NOTHING",
            Json::array({product_id, text}));
    }
}

void add_batches(Connection& connection, int64_t product_id, const Json& batches) {
    for (const Json& batch : batches) {
        if (!is_blank(member(batch, "id"))) continue;  // saved before
        std::string expiry = trim_text(as_text(member(batch, "expiry_date")));
        if (expiry.empty()) continue;
        connection.execute(
            "INSERT INTO product_batches (product_id, batch_number, expiry_date, quantity, notes) VALUES (?, ?, ?, ?, ?)",
            Json::array({product_id, code_or_null(member(batch, "batch_number")), expiry,
                         json_number(member(batch, "quantity")), code_or_null(member(batch, "notes"))}));
    }
}

void write_parts(Connection& connection, int64_t product_id, const Json& parts) {
    if (parts.contains("units")) write_units(connection, product_id, list_of(parts, "units"));
    if (parts.contains("variants")) write_variants(connection, product_id, list_of(parts, "variants"));
    if (parts.contains("modifiers")) write_modifiers(connection, product_id, list_of(parts, "modifiers"));
    if (parts.contains("components")) write_components(connection, product_id, list_of(parts, "components"));
    add_serials(connection, product_id, list_of(parts, "serials"));
    add_batches(connection, product_id, list_of(parts, "batches"));
}

Json object_or_empty(const Json& value) { return value.is_object() ? value : Json::object(); }

// The whole form: the product's columns, its parts (units, variants, modifiers, components, serials, batches).
struct ProductFormRequest {
    Json fields;
    Json parts;
    Json stock_branch_id;
    Json user_id;

    static auto fields_table() {
        using R = ProductFormRequest;
        return std::tuple{parsed("fields", &R::fields, object_or_empty), parsed("parts", &R::parts, object_or_empty, Json::object()),
                          field("stock_branch_id", &R::stock_branch_id, nullptr), field("user_id", &R::user_id, nullptr).acting()};
    }
    ProductWrite write() const {
        ProductWrite write;
        write.fields = fields;
        write.user_id = user_id;
        write.stock_branch_id = stock_branch_id;
        return write;
    }
};

struct NewProductForm : ProductFormRequest {
    static auto fields() { return fields_table(); }
};

struct ProductFormUpdate : ProductFormRequest {
    int64_t product_id = 0;
    static auto fields() {
        return std::tuple_cat(std::tuple{field("product_id", &ProductFormUpdate::product_id)}, fields_table());
    }
};

struct ProductDeactivation {
    int64_t product_id = 0;
    std::optional<int64_t> user_id;
    static auto fields() {
        return std::tuple{field("product_id", &ProductDeactivation::product_id),
                          field("user_id", &ProductDeactivation::user_id, nullptr).acting()};
    }
};

}  // namespace

void register_product_form_operations(OperationRegistry& registry) {
    registry.add<NewProductForm>({"create_product_form", Access::needs("products_add")},
                                 [](Database& db, const NewProductForm& form) -> Json {
                                     ProductWrite write = form.write();
                                     require_free_codes(db, write.fields, form.parts, nullptr);
                                     WriteTransaction tx(db.get_connection());
                                     int64_t product_id = orvessa::add_product(db, write);
                                     write_parts(db.get_connection(), product_id, form.parts);
                                     tx.commit();
                                     return product_id;
                                 });
    registry.add<ProductFormUpdate>({"update_product_form", Access::needs("products_edit")},
                                    [](Database& db, const ProductFormUpdate& form) -> Json {
                                        ProductWrite write = form.write();
                                        require_free_codes(db, write.fields, form.parts, form.product_id);
                                        WriteTransaction tx(db.get_connection());
                                        orvessa::update_product(db, form.product_id, write);
                                        write_parts(db.get_connection(), form.product_id, form.parts);
                                        tx.commit();
                                        return form.product_id;
                                    });
    registry.add<ProductDeactivation>({"deactivate_product", Access::needs("products_delete")},
                                      [](Database& db, const ProductDeactivation& request) -> Json {
                                          Connection& connection = db.get_connection();
                                          WriteTransaction tx(connection);
                                          int64_t changed = connection.execute(
                                              "UPDATE products SET is_active = 0 WHERE id = ? AND COALESCE(is_active, 1) = 1",
                                              Json::array({request.product_id}));
                                          tx.commit();
                                          if (changed > 0 && request.user_id)
                                              log_audit(db, *request.user_id, "DELETE", "products", request.product_id,
                                                        Json{{"is_active", 1}}, Json{{"is_active", 0}}, "حذف منتج");
                                          return changed > 0;
                                      });
}

}  // namespace orvessa::commerce
