// Writing products: add (with the restore path and opening stock), update and the bulk archive.
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/access/audit.hpp"
#include "store/stock/branch_stock.hpp"
#include "store/accounting/posting_rules.hpp"
#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/schema/named_fields.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace commerce {
namespace {

const std::set<std::string> kNotSettable = {"id"};

// Value of a field as given, else as stored.
const Json& field_or(const Json& fields, const Json& stored, const char* name) {
    auto given = fields.find(name);
    if (given != fields.end()) return *given;
    static const Json kNull = nullptr;
    auto found = stored.find(name);
    return found == stored.end() ? kNull : *found;
}

// The four rules on a product's kind, checked in this order on add and on update.
void validate_kind(const Json& fields, const Json& stored) {
    bool composite = json_flag(field_or(fields, stored, "is_composite"));
    bool weighted = json_flag(field_or(fields, stored, "is_weighted"));
    bool service = json_flag(field_or(fields, stored, "is_service"));
    bool serials = json_flag(field_or(fields, stored, "has_serials"));
    bool raw = json_flag(field_or(fields, stored, "is_raw_material"));
    if (int(composite) + int(weighted) + int(service) + int(serials) > 1)
        throw UserError("conflicting_product_kinds", "لا يمكن اختيار أكثر من نوع أساسي للصنف (مركب/وزني/خدمي/تسلسلي)", "A product can be only one of composite, weighted, service or serial-numbered");
    if (weighted && is_blank(field_or(fields, stored, "weight_code")))
        throw UserError("plu_required", "المنتج الوزني يحتاج كود ميزان (PLU)", "A weighted product needs a scale code (PLU)");
    const Json& pieces = field_or(fields, stored, "pieces_per_unit");
    if (composite && json_number(pieces.is_null() ? Json(1) : pieces) <= 0)
        throw UserError("invalid_quantity", "عدد القطع في الكرتونة يجب أن يكون أكبر من صفر", "A carton's number of pieces must be greater than zero");
    if (raw && composite) throw UserError("conflicting_product_kinds", "لا يمكن أن يكون الصنف مادة خام ومركباً في نفس الوقت", "A product cannot be both a raw material and composite");
}

// A blank barcode is stored as NULL: `barcode` is unique, and many products have none.
void normalise_barcode(Json& fields) {
    auto found = fields.find("barcode");
    if (found == fields.end()) return;
    if (is_blank(*found)) {
        *found = nullptr;
    } else {
        *found = trim_text(as_text(*found));
    }
}

int64_t resolve_stock_branch(Connection& connection, const ProductWrite& write) {
    const Json& given = is_blank(write.stock_branch_id) ? write.branch_id : write.stock_branch_id;
    if (auto branch = positive_id(given)) return *branch;
    if (auto user = positive_id(write.user_id)) {
        auto branch = connection.scalar("SELECT branch_id FROM users WHERE id = ?", Json::array({*user}));
        if (branch) {
            if (auto id = positive_id(*branch)) return *id;
        }
    }
    return 1;
}

Json with_defaults(const Json& fields) {
    Json row = {{"unit", "قطعة"},       {"cost_price", 0},          {"sell_price", 0},
                {"stock_qty", 0},         {"min_stock_qty", 0},       {"is_composite", 0},
                {"pieces_per_unit", 1},   {"is_weighted", 0},         {"is_hidden_in_pos", 0},
                {"wholesale_price", 0},   {"distributor_price", 0},   {"is_pinned", 0},
                {"is_service", 0},        {"has_open_price", 0},      {"is_raw_material", 0},
                {"has_serials", 0},       {"is_restaurant_item", 0},  {"allow_backorder", 0},
                {"warranty_months", 0},   {"dimension_mode", "none"}, {"dimension_length", 0},
                {"dimension_width", 0},   {"dimension_height", 0},    {"product_type", "standard"},
                {"track_mode", "stock"},  {"tax_category", "standard"}, {"sku", ""},
                {"brand", ""},            {"model", ""},              {"part_number", ""},
                {"country_of_origin", ""}};
    for (const auto& [name, value] : fields.items()) {
        if (value.is_null() && row.contains(name) && name != "barcode") continue;  // not given: the default stands
        row[name] = value;
    }
    return row;
}

void insert_product(Connection& connection, const Json& row) {
    std::string columns, marks;
    for (const auto& [name, value] : row.items()) {
        columns += (columns.empty() ? "\"" : ", \"") + name + "\"";
        marks += marks.empty() ? "?" : ", ?";
    }
    Statement statement = connection.prepare("INSERT INTO products (" + columns + ") VALUES (" + marks + ")");
    int index = 1;
    for (const auto& [name, value] : row.items()) statement.bind(index++, value);
    statement.run();
}

// An archived product's dependent records go before it is reused by the restore path.
void clear_product_dependents(Connection& connection, int64_t product_id) {
    Json id = Json::array({product_id});
    connection.execute("DELETE FROM product_variants WHERE product_id = ?", id);
    connection.execute("DELETE FROM product_units WHERE product_id = ?", id);
    connection.execute("DELETE FROM product_components WHERE product_id = ?", id);
    connection.execute("DELETE FROM product_size_components WHERE product_id = ?", id);
    connection.execute(
        "DELETE FROM modifier_components WHERE modifier_id IN (SELECT id FROM product_modifiers WHERE product_id = ?)",
        id);
    connection.execute("DELETE FROM product_modifiers WHERE product_id = ?", id);
}

int64_t restore_product(Database& db, int64_t product_id, Json row, int64_t stock_branch, const ProductWrite& write,
                        WriteTransaction& tx) {
    Connection& connection = db.get_connection();
    clear_product_dependents(connection, product_id);
    double target = json_number(row["stock_qty"]);
    row.erase("stock_qty");
    row["is_active"] = 1;
    update_named_columns(connection, "products", product_id, row, kNotSettable);
    bring_stock_to(connection, stock_branch, product_id, target, true);
    tx.commit();
    if (auto user = positive_id(write.user_id))
        log_audit(db, *user, "RESTORE", "products", product_id, nullptr,
                  Json{{"name", row["name"]}, {"barcode", row["barcode"]}}, "استعادة منتج محذوف");
    return product_id;
}

}  // namespace

}  // namespace commerce

int64_t add_product(Database& db, const ProductWrite& write) {
    using namespace commerce;
    require_table_columns("products", write.fields, kNotSettable);
    Json fields = write.fields;
    normalise_barcode(fields);
    if (fields.contains("name")) fields["name"] = trim_text(as_text(fields["name"]));
    validate_kind(fields, Json::object());
    if (json_flag(field_or(fields, Json::object(), "is_service"))) {
        fields["stock_qty"] = 0;
        fields["min_stock_qty"] = 0;
    }
    const Json& barcode = field_or(fields, Json::object(), "barcode");
    if (!barcode.is_null() && !is_barcode_available(db, barcode, nullptr))
        throw UserError("duplicate_barcode", "الباركود '" + as_text(barcode) + "' مسجل مسبقاً لمنتج آخر");

    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    std::string name = as_text(field_or(fields, Json::object(), "name"));
    if (!write.allow_duplicate_names) {
        auto same = connection.scalar("SELECT 1 FROM products WHERE is_active = 1 AND name = ? LIMIT 1",
                                      Json::array({name}));
        if (same) throw UserError("duplicate_name", "يوجد منتج بنفس الاسم '" + name + "' بالفعل");
    }
    int64_t stock_branch = resolve_stock_branch(connection, write);
    Json row = with_defaults(fields);

    if (!barcode.is_null()) {
        auto archived = connection.scalar("SELECT id FROM products WHERE barcode = ? AND COALESCE(is_active, 1) = 0",
                                          Json::array({barcode}));
        if (archived) return restore_product(db, archived->get<int64_t>(), row, stock_branch, write, tx);
    }

    insert_product(connection, row);
    int64_t product_id = connection.last_insert_rowid();
    double opening = json_number(row["stock_qty"]);
    if (opening != 0) {
        connection.execute("INSERT OR REPLACE INTO branch_stock (branch_id, product_id, quantity) VALUES (?, ?, ?)",
                           Json::array({stock_branch, product_id, opening}));
        sync_stock_total(connection, product_id);
        // Saved with the product: the books hold the stock's value from its first moment.
        post_opening_stock_entry(db, product_id, name, opening * json_number(row["cost_price"]),
                                 positive_id(write.user_id), stock_branch);
    }
    tx.commit();
    if (auto user = positive_id(write.user_id))
        log_audit(db, *user, "CREATE", "products", product_id, nullptr,
                  Json{{"name", row["name"]}, {"barcode", row["barcode"]}, {"qty", opening}}, "إضافة منتج جديد");
    return product_id;
}

void update_product(Database& db, int64_t product_id, const ProductWrite& write) {
    using namespace commerce;
    require_table_columns("products", write.fields, kNotSettable);
    Json before = get_product_by_id(db, product_id);
    if (before.is_null()) throw UserError("not_found", "المنتج غير موجود", "The product does not exist");
    Json fields = write.fields;
    normalise_barcode(fields);
    validate_kind(fields, before);
    if (json_flag(field_or(fields, before, "is_service"))) {
        fields["stock_qty"] = 0;
        fields["min_stock_qty"] = 0;
    }
    if (fields.empty()) return;

    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    int64_t stock_branch = resolve_stock_branch(connection, write);
    std::optional<double> target;
    if (auto stock = fields.find("stock_qty"); stock != fields.end()) {
        // A stock figure that is not a number keeps the stock as it was.
        target = stock->is_number() ? stock->get<double>() : row_number(before, "stock_qty");
        *stock = *target;
    }
    update_named_columns(connection, "products", product_id, fields, kNotSettable);
    if (target) bring_stock_to(connection, stock_branch, product_id, *target, false);
    tx.commit();
    // A new price or stock must reach the till and the product lists at once, not when their memo runs out.
    db.invalidate_product_caches();
    if (auto user = positive_id(write.user_id))
        log_audit(db, *user, "UPDATE", "products", product_id, before, fields, "تعديل بيانات منتج");
}

namespace commerce {
namespace {

int64_t deactivate_all_products(Database& db, const Json& user_id) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    int64_t count = connection.scalar("SELECT COUNT(*) FROM products WHERE COALESCE(is_active, 1) = 1", Json::array())
                        ->get<int64_t>();
    if (count == 0) return 0;
    connection.execute("UPDATE products SET is_active = 0 WHERE COALESCE(is_active, 1) = 1", Json::array());
    tx.commit();
    if (auto user = positive_id(user_id))
        log_audit(db, *user, "BULK_ARCHIVE", "products", std::nullopt, Json{{"active_products", count}},
                  Json{{"archived_products", count}}, "أرشفة جماعية لجميع المنتجات");
    return count;
}

// The columns a new product is given, in the order callers send them: the usual ones, the acting user, then
// the further ones (all null unless given), then the controls.
std::vector<Param> usual_product_columns() {
    return {"name",
            "barcode",
            "category_id",
            "unit",
            "cost_price",
            "sell_price",
            {"stock_qty", 0},
            {"min_stock_qty", 0},
            {"image_path", nullptr},
            {"is_composite", 0},
            {"pieces_per_unit", 1},
            {"linked_product_id", nullptr},
            {"is_weighted", 0},
            {"weight_code", nullptr},
            {"is_hidden_in_pos", 0},
            {"wholesale_price", 0},
            {"distributor_price", 0}};
}

std::vector<Param> further_product_columns() {
    static const char* const kFurther[] = {"is_service",       "has_serials",       "is_raw_material",  "is_pinned",
                                           "has_open_price",   "is_restaurant_item", "dimension_mode",  "dimension_length",
                                           "dimension_width",  "dimension_height",  "sku",              "brand",
                                           "model",            "part_number",       "product_type",     "track_mode",
                                           "warranty_months",  "tax_category",      "allow_backorder",  "country_of_origin"};
    std::vector<Param> params;
    for (const char* name : kFurther) params.emplace_back(name, nullptr);
    return params;
}

// `ProductWrite::fields` is named through the base: the request's own `fields()` hides it.
// `commit` is still accepted from older callers; the open transaction decides, so it is read nowhere.
struct ProductAdd : ProductWrite {
    static auto fields() {
        using R = ProductAdd;
        return std::tuple{given_keywords(usual_product_columns(), &ProductWrite::fields),
                          field("user_id", &R::user_id, nullptr).acting(),
                          given_keywords(further_product_columns(), &ProductWrite::fields),
                          field("allow_duplicate_names", &R::allow_duplicate_names, false),
                          field("stock_branch_id", &R::stock_branch_id, nullptr),
                          field("branch_id", &R::branch_id, nullptr),
                          accepted("commit", true)};
    }
};

struct ProductUpdate : ProductWrite {
    int64_t product_id = 0;
    static auto fields() {
        using R = ProductUpdate;
        return std::tuple{field("product_id", &R::product_id),
                          field("user_id", &R::user_id, nullptr).acting(),
                          accepted("commit", true),
                          field("stock_branch_id", &R::stock_branch_id, nullptr),
                          field("branch_id", &R::branch_id, nullptr),
                          given_keywords(column_params("products", kNotSettable), &ProductWrite::fields)};
    }
};

struct ActingUser {
    Json user_id;
    static auto fields() { return std::tuple{field("user_id", &ActingUser::user_id, nullptr).acting()}; }
};

}  // namespace

void register_product_write_operations(OperationRegistry& registry) {
    registry.add<ProductAdd>({"add_product", Access::needs("products_add")},
                             [](Database& db, const ProductAdd& write) -> Json { return orvessa::add_product(db, write); });
    registry.add<ProductUpdate>({"update_product", Access::needs("products_edit")}, [](Database& db, const ProductUpdate& write) -> Json {
        orvessa::update_product(db, write.product_id, write);
        return nullptr;
    });
    registry.add<ActingUser>({"deactivate_all_products", Access::needs("products_delete")},
                             [](Database& db, const ActingUser& q) -> Json { return deactivate_all_products(db, q.user_id); });
}

}  // namespace commerce
}  // namespace orvessa
