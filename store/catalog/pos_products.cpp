// The POS product cache read. The cache holds thousands of rows and is reloaded in the background, so the rows
// go straight from the statement into structs; JSON is made only at the operation boundary (LAN, cli).
#include "store/catalog/pos_products.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/like_pattern.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/store.hpp"

namespace orvessa {
namespace {

constexpr const char* kOperation = "get_pos_products_light";

// One statement text per combination of the optional parts, each prepared once per connection. The order
// follows idx_products_pinned backwards (is_pinned, then rowid), so no sort of the whole table is needed.
std::string light_sql(bool by_branch, bool only_pos_visible, bool only_restaurant, bool searching) {
    std::string sql =
        "SELECT p.id, p.name, p.barcode, p.sell_price, p.wholesale_price, p.distributor_price, p.category_id, "
        "p.is_pinned, p.is_weighted, p.has_open_price, p.has_serials, p.is_service, p.is_restaurant_item";
    if (by_branch)
        sql += ", (SELECT quantity FROM branch_stock bs WHERE bs.product_id = p.id AND bs.branch_id = ?1)";
    sql += " FROM products p WHERE p.is_active = 1 AND COALESCE(p.is_raw_material, 0) = 0";
    if (only_pos_visible) sql += " AND COALESCE(p.is_hidden_in_pos, 0) = 0";
    if (only_restaurant) sql += " AND p.is_restaurant_item = 1";
    if (searching) sql += " AND (p.name LIKE ?2 ESCAPE '\\' OR CAST(p.barcode AS TEXT) LIKE ?2 ESCAPE '\\')";
    sql += " ORDER BY p.is_pinned DESC, p.id DESC LIMIT ?3 OFFSET ?4";
    return sql;
}

// A flag column as the table keeps it: NULL and 0 are unset.
bool flag_at(const Statement& statement, int column) { return statement.get_int(column) != 0; }

std::optional<int64_t> optional_int(const Json& value) {
    if (commerce::is_blank(value)) return std::nullopt;
    return static_cast<int64_t>(json_number(value));
}

}  // namespace

std::vector<PosProduct> read_pos_products_light(Database& db, const PosProductQuery& query) {
    std::string search = trim_text(query.search_text);
    Statement statement = db.get_connection().cached(
        light_sql(query.branch_id.has_value(), query.only_pos_visible, query.only_restaurant, !search.empty()));
    if (query.branch_id) statement.bind_int(1, *query.branch_id);
    if (!search.empty()) statement.bind_text(2, like_contains_pattern(search));
    statement.bind_int(3, query.limit).bind_int(4, query.offset);

    std::vector<PosProduct> rows;
    rows.reserve(static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(query.limit, 200000))));
    while (statement.step()) {
        PosProduct& row = rows.emplace_back();
        row.id = statement.get_int(0);
        row.name = statement.get_text(1);
        row.barcode = statement.get_text(2);
        row.sell_price = statement.get_double(3);
        row.wholesale_price = statement.get_double(4);
        row.distributor_price = statement.get_double(5);
        if (!statement.is_null(6)) row.category_id = statement.get_int(6);
        row.is_pinned = flag_at(statement, 7);
        row.is_weighted = flag_at(statement, 8);
        row.has_open_price = flag_at(statement, 9);
        row.has_serials = flag_at(statement, 10);
        row.is_service = flag_at(statement, 11);
        row.is_restaurant_item = flag_at(statement, 12);
        if (query.branch_id) row.branch_stock_qty = statement.get_double(13);  // no row there counts as 0
    }
    return rows;
}

std::vector<PosProduct> pos_products_light(Store& store, const Actor& actor, const PosProductQuery& query) {
    if (auto* local = dynamic_cast<Database*>(&store)) {
        const OperationRegistry& registry = operations();
        registry.authorize(*local, actor, *registry.find(kOperation));
        return read_pos_products_light(*local, query);
    }
    Json kwargs = {{"search_text", query.search_text},
                   {"only_pos_visible", query.only_pos_visible},
                   {"only_restaurant", query.only_restaurant},
                   {"limit", query.limit},
                   {"offset", query.offset},
                   {"branch_id", query.branch_id ? Json(*query.branch_id) : Json(nullptr)}};
    std::vector<PosProduct> rows;
    for (const Json& row : store.call(actor, kOperation, Json::array(), kwargs)) rows.push_back(pos_product_from_json(row));
    return rows;
}

Json pos_product_to_json(const PosProduct& product) {
    Json row = {{"id", product.id},
                {"name", product.name},
                {"barcode", product.barcode},
                {"sell_price", product.sell_price},
                {"wholesale_price", product.wholesale_price},
                {"distributor_price", product.distributor_price},
                {"category_id", product.category_id ? Json(*product.category_id) : Json(nullptr)},
                {"is_pinned", product.is_pinned ? 1 : 0},
                {"is_weighted", product.is_weighted ? 1 : 0},
                {"has_open_price", product.has_open_price ? 1 : 0},
                {"has_serials", product.has_serials ? 1 : 0},
                {"is_service", product.is_service ? 1 : 0},
                {"is_restaurant_item", product.is_restaurant_item ? 1 : 0}};
    if (product.branch_stock_qty) row["branch_stock_qty"] = *product.branch_stock_qty;
    return row;
}

PosProduct pos_product_from_json(const Json& row) {
    using commerce::as_text;
    using commerce::row_number;
    PosProduct product;
    product.id = static_cast<int64_t>(row_number(row, "id"));
    product.name = as_text(row.value("name", Json(nullptr)));
    product.barcode = as_text(row.value("barcode", Json(nullptr)));
    product.sell_price = row_number(row, "sell_price");
    product.wholesale_price = row_number(row, "wholesale_price");
    product.distributor_price = row_number(row, "distributor_price");
    product.category_id = optional_int(row.value("category_id", Json(nullptr)));
    product.is_pinned = flag_of(row, "is_pinned");
    product.is_weighted = flag_of(row, "is_weighted");
    product.has_open_price = flag_of(row, "has_open_price");
    product.has_serials = flag_of(row, "has_serials");
    product.is_service = flag_of(row, "is_service");
    product.is_restaurant_item = flag_of(row, "is_restaurant_item");
    if (row.contains("branch_stock_qty") && !row["branch_stock_qty"].is_null())
        product.branch_stock_qty = row_number(row, "branch_stock_qty");
    return product;
}

namespace commerce {
namespace {

int64_t limit_or_default(const Json& value) {
    std::optional<int64_t> limit;
    request_fields::read(value, limit);
    return limit.value_or(500);
}

struct PosProductsRequest : PosProductQuery {
    static auto fields() {
        using R = PosProductsRequest;
        return std::tuple{field("search_text", &R::search_text, nullptr),
                          field("only_pos_visible", &R::only_pos_visible, true),
                          field("only_restaurant", &R::only_restaurant, false),
                          parsed("limit", &R::limit, limit_or_default, 500),
                          field("offset", &R::offset, 0),
                          field("branch_id", &R::branch_id, nullptr)};
    }
};

}  // namespace

void register_pos_product_operations(OperationRegistry& registry) {
    registry.add<PosProductsRequest>({kOperation, Access::logged_in(), Memo{0, kProductCaches}},
                 [](Database& db, const PosProductsRequest& query) -> Json {
                     Json rows = Json::array();
                     for (const PosProduct& product : read_pos_products_light(db, query))
                         rows.push_back(pos_product_to_json(product));
                     return rows;
                 });
}

}  // namespace commerce
}  // namespace orvessa
