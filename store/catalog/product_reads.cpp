// Product reads: lists for the screens and the POS cache, single products, the stock summary and low stock.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/like_pattern.hpp"
#include "store/core/text.hpp"
#include "store/core/database.hpp"
#include "store/catalog/catalog_requests.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
namespace commerce {
namespace {

// A carton reports the pieces of its linked product counted in cartons. `zero_keeps_own`: the single-product
// read keeps the carton's own figure when the divisor is 0, lists divide by 1.
void apply_carton_stock(Json& row, bool zero_keeps_own) {
    Json linked = row["linked_stock_qty"];
    row.erase("linked_stock_qty");
    if (!flag_of(row, "is_composite") || row["linked_product_id"].is_null() || linked.is_null()) return;
    double pieces = row_number(row, "pieces_per_unit");
    if (pieces == 0) {
        if (zero_keeps_own) return;
        pieces = 1;
    }
    double stock = json_number(linked) / pieces;
    row["stock_qty"] = stock;
    if (zero_keeps_own) row["virtual_stock"] = stock;
}

struct ProductFilter {
    Json category_id;
    std::string search_text;
    bool only_pos_visible = false;
    bool only_pinned = false;
    bool only_composite = false;
    bool only_raw_material = false;
    bool only_restaurant = false;
    Json limit;
    int64_t offset = 0;
    Json branch_id;
};

Json read_all_products(Database& db, const ProductFilter& filter) {
    std::string sql =
        "SELECT p.*, c.name AS category_name, lp.stock_qty AS linked_stock_qty";
    Json params = Json::array();
    bool by_branch = !filter.branch_id.is_null();
    if (by_branch) sql += ", COALESCE(bs.quantity, 0) AS branch_stock_qty";
    sql +=
        " FROM products p LEFT JOIN categories c ON c.id = p.category_id"
        " LEFT JOIN products lp ON lp.id = p.linked_product_id";
    if (by_branch) {
        sql += " LEFT JOIN branch_stock bs ON bs.product_id = p.id AND bs.branch_id = ?";
        params.push_back(filter.branch_id);
    }
    sql += " WHERE p.is_active = 1";
    if (!filter.category_id.is_null()) {
        sql += " AND p.category_id = ?";
        params.push_back(filter.category_id);
    }
    if (filter.only_pos_visible)
        sql += " AND COALESCE(p.is_hidden_in_pos, 0) = 0 AND COALESCE(p.is_raw_material, 0) = 0";
    if (filter.only_pinned) sql += " AND p.is_pinned = 1";
    if (filter.only_composite) sql += " AND p.is_composite = 1";
    if (filter.only_raw_material) sql += " AND p.is_raw_material = 1";
    if (filter.only_restaurant) sql += " AND p.is_restaurant_item = 1";
    if (!filter.search_text.empty()) {
        sql +=
            " AND (p.name LIKE ? ESCAPE '\\' OR CAST(p.barcode AS TEXT) LIKE ? ESCAPE '\\' OR EXISTS (SELECT 1 "
            "FROM product_serials s WHERE s.product_id = p.id AND s.serial_number LIKE ? ESCAPE '\\'))";
        for (int i = 0; i < 3; ++i) params.push_back(like_contains_pattern(filter.search_text));
    }
    sql += " ORDER BY COALESCE(p.is_pinned, 0) DESC, p.name";
    if (!filter.limit.is_null()) {
        sql += " LIMIT ? OFFSET ?";
        params.push_back(filter.limit);
        params.push_back(filter.offset);
    }
    Json rows = db.get_connection().query(sql, params);
    for (Json& row : rows) apply_carton_stock(row, false);
    return rows;
}

Json get_all_products_memoised(Database& db, ProductFilter filter) {
    filter.search_text = ascii_lower(trim_text(filter.search_text));
    Json key = Json::array({"get_all_products", filter.category_id, filter.search_text, filter.only_pos_visible,
                            filter.only_pinned, filter.only_composite, filter.only_raw_material,
                            filter.only_restaurant, filter.limit, filter.offset, filter.branch_id});
    if (auto cached = db.memo().get(key)) return *cached;
    Json rows = read_all_products(db, filter);
    db.memo().set(key, rows, memo_lifetime("get_all_products"));
    return rows;
}

Json get_product_by_name(Database& db, const std::string& name, const Json& ignore_id) {
    std::string sql = "SELECT * FROM products WHERE is_active = 1 AND name = ?";
    Json params = Json::array({trim_text(name)});
    if (!ignore_id.is_null()) {
        sql += " AND id != ?";
        params.push_back(ignore_id);
    }
    return db.get_connection().query_one(sql + " LIMIT 1", params).value_or(Json(nullptr));
}

Json get_product_by_web_id(Database& db, const Json& web_id) {
    if (is_blank(web_id)) return nullptr;
    return db.get_connection()
        .query_one("SELECT * FROM products WHERE web_id = ? LIMIT 1", Json::array({web_id}))
        .value_or(Json(nullptr));
}

Json get_inventory_summary(Database& db) {
    Json key = Json::array({"get_inventory_summary"});
    if (auto cached = db.memo().get(key)) return *cached;
    auto row = db.get_connection().query_one(
        "SELECT "
        "COUNT(CASE WHEN COALESCE(is_composite, 0) = 0 THEN 1 END) AS total_items, "
        "COALESCE(SUM(CASE WHEN COALESCE(is_composite, 0) = 0 THEN stock_qty END), 0) AS total_pieces, "
        "COALESCE(SUM(CASE WHEN COALESCE(is_composite, 0) = 0 THEN stock_qty * cost_price END), 0) AS total_value, "
        "COALESCE(SUM(CASE WHEN is_composite = 1 THEN stock_qty END), 0) AS total_cartons, "
        "COUNT(CASE WHEN COALESCE(is_composite, 0) = 0 AND stock_qty <= min_stock_qty THEN 1 END) AS low_stock_count "
        "FROM products WHERE is_active = 1",
        Json::array());
    Json summary = row.value_or(Json::object());
    db.memo().set(key, summary, memo_lifetime("get_inventory_summary"));
    return summary;
}

Json get_low_stock_products(Database& db, int64_t limit, int64_t offset) {
    Json key = Json::array({"get_low_stock_products", limit, offset});
    if (auto cached = db.memo().get(key)) return *cached;
    Json rows = db.get_connection().query(
        "SELECT * FROM products WHERE is_active = 1 AND COALESCE(is_composite, 0) = 0 AND stock_qty <= min_stock_qty "
        "ORDER BY stock_qty * 1.0 / (CASE WHEN min_stock_qty IS NULL OR min_stock_qty = 0 THEN 1 ELSE min_stock_qty "
        "END) ASC, id LIMIT ? OFFSET ?",
        Json::array({limit, offset}));
    db.memo().set(key, rows, memo_lifetime("get_low_stock_products"));
    return rows;
}

// A limit given is an integer; none leaves the list whole.
Json optional_limit(const Json& value) {
    std::optional<int64_t> limit;
    request_fields::read(value, limit);
    return limit ? Json(*limit) : Json();
}

struct ProductListRequest : ProductFilter {
    static auto fields() {
        using R = ProductListRequest;
        return std::tuple{field("category_id", &R::category_id, nullptr), field("search_text", &R::search_text, nullptr),
                          field("only_pos_visible", &R::only_pos_visible, false), field("only_pinned", &R::only_pinned, false),
                          field("only_composite", &R::only_composite, false),
                          field("only_raw_material", &R::only_raw_material, false),
                          field("only_restaurant", &R::only_restaurant, false), parsed("limit", &R::limit, optional_limit, nullptr),
                          field("offset", &R::offset, 0), field("branch_id", &R::branch_id, nullptr)};
    }
};

struct ProductName {
    std::string name;
    Json ignore_id;
    static auto fields() {
        return std::tuple{field("name", &ProductName::name), field("ignore_id", &ProductName::ignore_id, nullptr)};
    }
};

struct WebId {
    Json web_id;
    static auto fields() { return std::tuple{field("web_id", &WebId::web_id)}; }
};

struct LowStockPage {
    int64_t limit = 50;
    int64_t offset = 0;
    static auto fields() {
        return std::tuple{field("limit", &LowStockPage::limit, 50), field("offset", &LowStockPage::offset, 0)};
    }
};

}  // namespace

void register_product_read_operations(OperationRegistry& registry) {
    registry.add<ProductListRequest>({"get_all_products", Access::needs("products_view"), Memo{8, kProductCaches}},
                                     [](Database& db, const ProductListRequest& filter) -> Json {
                                         return get_all_products_memoised(db, filter);
                                     });
    registry.add<ProductId>({"get_product_by_id", Access::logged_in()},
                            [](Database& db, const ProductId& q) -> Json { return orvessa::get_product_by_id(db, q.product_id); });
    registry.add<ProductName>({"get_product_by_name", Access::logged_in()},
                              [](Database& db, const ProductName& q) -> Json { return get_product_by_name(db, q.name, q.ignore_id); });
    registry.add<WebId>({"get_product_by_web_id", Access::logged_in()},
                        [](Database& db, const WebId& q) -> Json { return get_product_by_web_id(db, q.web_id); });
    registry.add<NoArguments>({"get_inventory_summary", Access::needs("inventory_view"), Memo{15, kProductCaches}},
                              [](Database& db, const NoArguments&) -> Json { return get_inventory_summary(db); });
    registry.add<LowStockPage>({"get_low_stock_products", Access::needs("inventory_view"), Memo{20, kProductCaches}},
                               [](Database& db, const LowStockPage& q) -> Json { return get_low_stock_products(db, q.limit, q.offset); });
}

}  // namespace commerce

Json get_product_by_id(Database& db, int64_t product_id) {
    Statement statement = db.get_connection().cached(
        "SELECT p.*, c.name AS category_name, lp.stock_qty AS linked_stock_qty FROM products p "
        "LEFT JOIN categories c ON c.id = p.category_id LEFT JOIN products lp ON lp.id = p.linked_product_id "
        "WHERE p.id = ?");
    statement.bind_int(1, product_id);
    if (!statement.step()) return nullptr;
    Json row = statement.row();
    commerce::apply_carton_stock(row, true);
    return row;
}

}  // namespace orvessa
