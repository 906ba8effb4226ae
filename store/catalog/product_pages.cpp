// The catalog screen's pages: filtered product rows walked in name order from a key, never by offset, so the
// thousandth page of a large catalog costs what the first one does.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/like_pattern.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::commerce {
namespace {

constexpr int64_t kLargestPage = 500;

bool all_digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

struct PageRequest {
    std::string search;
    Json category_id;
    bool low_stock_only = false;
    Json branch_id;
    Json after_name;
    Json after_id;
    int64_t limit = 100;
};

Json products_page(Database& db, const PageRequest& request) {
    std::string sql =
        "SELECT p.id, p.name, p.barcode, p.category_id, c.name AS category_name, p.unit, p.sell_price, "
        "p.wholesale_price, p.distributor_price, p.cost_price, p.stock_qty, p.min_stock_qty, p.weight_code, "
        "COALESCE(p.is_weighted, 0) AS is_weighted, COALESCE(p.is_composite, 0) AS is_composite, "
        "COALESCE(p.is_service, 0) AS is_service";
    Json params = Json::array();
    const bool by_branch = !request.branch_id.is_null();
    if (by_branch) {
        sql += ", COALESCE(bs.quantity, 0) AS branch_stock_qty";
    }
    sql += " FROM products p LEFT JOIN categories c ON c.id = p.category_id";
    if (by_branch) {
        sql += " LEFT JOIN branch_stock bs ON bs.branch_id = ? AND bs.product_id = p.id";
        params.push_back(request.branch_id);
    }
    sql += " WHERE p.is_active = 1";
    if (!request.after_name.is_null()) {
        sql += " AND (p.name, p.id) > (?, ?)";
        params.push_back(request.after_name);
        params.push_back(request.after_id.is_null() ? Json(0) : request.after_id);
    }
    if (!is_blank(request.category_id)) {
        sql += " AND p.category_id = ?";
        params.push_back(request.category_id);
    }
    if (request.low_stock_only)
        sql += " AND COALESCE(p.is_composite, 0) = 0 AND COALESCE(p.is_service, 0) = 0 AND p.stock_qty <= p.min_stock_qty";
    if (!request.search.empty()) {
        // Name or barcode as a substring; a unit's or variant's barcode, or a scale PLU, exactly.
        sql +=
            " AND (p.name LIKE ? ESCAPE '\\' OR CAST(p.barcode AS TEXT) LIKE ? ESCAPE '\\'"
            " OR p.id IN (SELECT product_id FROM product_units WHERE trim(barcode) = ?)"
            " OR p.id IN (SELECT product_id FROM product_variants WHERE trim(barcode) = ?)";
        std::string pattern = like_contains_pattern(request.search);
        params.push_back(pattern);
        params.push_back(pattern);
        params.push_back(request.search);
        params.push_back(request.search);
        if (all_digits(request.search)) {
            sql += " OR ltrim(p.weight_code, '0') = ?";
            params.push_back(strip_leading_zeros(request.search));
        }
        sql += ")";
    }
    sql += " ORDER BY p.name, p.id LIMIT ?";
    params.push_back(request.limit + 1);

    Statement statement = db.get_connection().cached(sql);
    statement.bind_all(params);
    Json rows = Json::array();
    while (statement.step()) rows.push_back(statement.row());
    const bool more = static_cast<int64_t>(rows.size()) > request.limit;
    if (more) rows.erase(rows.end() - 1);
    return Json{{"rows", std::move(rows)}, {"more", more}};
}

}  // namespace

void register_product_page_operations(OperationRegistry& registry) {
    registry.add({"get_products_page",
                  {{"search_text", nullptr},
                   {"category_id", nullptr},
                   {"low_stock_only", false},
                   {"branch_id", nullptr},
                   {"after_name", nullptr},
                   {"after_id", nullptr},
                   {"limit", 100}},
                  Access::needs("products_view")},
                 [](Database& db, const Args& a) -> Json {
                     PageRequest request;
                     request.search = trim_text(a.str("search_text"));
                     request.category_id = a["category_id"];
                     request.low_stock_only = a.flag("low_stock_only");
                     request.branch_id = a["branch_id"];
                     request.after_name = a["after_name"];
                     request.after_id = a["after_id"];
                     request.limit = std::clamp<int64_t>(a.integer("limit"), 1, kLargestPage);
                     return products_page(db, request);
                 });
}

}  // namespace orvessa::commerce
