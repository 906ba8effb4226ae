// The catalog screen's pages: filtered product rows walked in name order from a key, never by offset, so the
// thousandth page of a large catalog costs what the first one does.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "store/catalog/catalog_indexes.hpp"
#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/like_pattern.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::commerce {
namespace {

constexpr int64_t kLargestPage = 500;

bool all_digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Above this many substring hits a search term is common: walking the names in order finds a page of matches
// at once. At or below it, the hits are read by id and sorted, which beats walking a large catalog.
constexpr int64_t kFewHits = 2000;

size_t code_points(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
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

Json ids_of(Connection& connection, const std::string& sql, const Json& params) {
    Json ids = Json::array();
    Statement statement = connection.cached(sql);
    statement.bind_all(params);
    while (statement.step()) ids.push_back(statement.get_int(0));
    return ids;
}

// Products a scanned or typed code names exactly: their barcode, a unit's or variant's barcode, a scale PLU.
Json exact_code_hits(Connection& connection, const std::string& code) {
    Json ids = ids_of(connection,
                      "SELECT id FROM products WHERE trim(barcode) = ?1 UNION SELECT product_id FROM product_units WHERE "
                      "trim(barcode) = ?1 UNION SELECT product_id FROM product_variants WHERE trim(barcode) = ?1 "
                      "AND COALESCE(is_active, 1) = 1",
                      Json::array({code}));
    if (!all_digits(code)) return ids;
    // On a catalog with few weighed items the statistics make the PLU index look useless (nearly every key is
    // empty), so the planner would read every product: the index is named outright.
    Json plu = Json::array({strip_leading_zeros(code)});
    Json weighed;
    try {
        weighed = ids_of(connection,
                         "SELECT id FROM products INDEXED BY idx_products_weight_code_digits "
                         "WHERE ltrim(weight_code, '0') = ?",
                         plu);
    } catch (const DatabaseError&) {  // the index could not be made on this file
        weighed = ids_of(connection, "SELECT id FROM products WHERE ltrim(weight_code, '0') = ?", plu);
    }
    for (const Json& id : weighed)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    return ids;
}

// Up to kFewHits + 1 products whose name or barcode (or, with `column`, that column only) holds the text,
// from the substring index.
Json substring_hits(Connection& connection, const std::string& text, const char* column = nullptr) {
    std::string phrase = column ? std::string("{") + column + "} : \"" : std::string("\"");
    for (char c : text) phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
    phrase += "\"";
    return ids_of(connection, "SELECT rowid FROM products_search WHERE products_search MATCH ? LIMIT ?",
                  Json::array({phrase, kFewHits + 1}));
}

Json products_page(Database& db, const PageRequest& request) {
    Connection& connection = db.get_connection();
    // A search either names a known set of products (exact codes, or a rare substring) or walks the names.
    std::optional<Json> known_ids;
    std::optional<Json> barcode_ids;  // a common word's barcode matches, so the name walk reads names only
    if (!request.search.empty()) {
        Json exact = exact_code_hits(connection, request.search);
        if (!exact.empty()) {
            known_ids = exact;
        } else if (code_points(request.search) >= 3 && has_product_search_index(connection)) {
            Json hits = substring_hits(connection, request.search);
            if (static_cast<int64_t>(hits.size()) <= kFewHits) {
                known_ids = hits;
            } else {
                Json in_barcodes = substring_hits(connection, request.search, "barcode");
                if (static_cast<int64_t>(in_barcodes.size()) <= kFewHits) barcode_ids = in_barcodes;
            }
        }
    }

    std::string sql =
        "SELECT p.id, p.name, p.barcode, p.category_id, c.name AS category_name, p.unit, p.sell_price, "
        "p.wholesale_price, p.distributor_price, p.cost_price, p.stock_qty, p.min_stock_qty, p.weight_code, "
        "COALESCE(p.is_weighted, 0) AS is_weighted, COALESCE(p.is_composite, 0) AS is_composite, "
        "COALESCE(p.is_service, 0) AS is_service";
    Json params = Json::array();
    const bool by_branch = !request.branch_id.is_null();
    if (by_branch) sql += ", COALESCE(bs.quantity, 0) AS branch_stock_qty";
    // CROSS JOIN keeps the known ids as the outer loop: a few rows read by id, then sorted.
    sql += known_ids ? " FROM json_each(?) AS hit CROSS JOIN products p ON p.id = hit.value" : " FROM products p";
    if (known_ids) params.push_back(known_ids->dump());
    sql += " LEFT JOIN categories c ON c.id = p.category_id";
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
    if (!request.search.empty() && !known_ids) {
        std::string pattern = like_contains_pattern(request.search);
        params.push_back(pattern);
        if (barcode_ids) {
            sql += " AND (p.name LIKE ? ESCAPE '\\' OR p.id IN (SELECT value FROM json_each(?)))";
            params.push_back(barcode_ids->dump());
        } else {
            sql += " AND (p.name LIKE ? ESCAPE '\\' OR CAST(p.barcode AS TEXT) LIKE ? ESCAPE '\\')";
            params.push_back(pattern);
        }
    }
    sql += " ORDER BY p.name, p.id LIMIT ?";
    params.push_back(request.limit + 1);

    Statement statement = connection.cached(sql);
    statement.bind_all(params);
    Json rows = Json::array();
    while (statement.step()) rows.push_back(statement.row());
    const bool more = static_cast<int64_t>(rows.size()) > request.limit;
    if (more) rows.erase(rows.end() - 1);
    return Json{{"rows", std::move(rows)}, {"more", more}};
}

std::string trimmed(const Json& value) { return trim_text(value_text(value)); }

int64_t page_size(const Json& value) {
    int64_t limit = 0;
    request_fields::read(value, limit);
    return std::clamp<int64_t>(limit, 1, kLargestPage);
}

struct PageQuery : PageRequest {
    static auto fields() {
        using R = PageQuery;
        return std::tuple{parsed("search_text", &R::search, trimmed, nullptr),
                          field("category_id", &R::category_id, nullptr),
                          field("low_stock_only", &R::low_stock_only, false),
                          field("branch_id", &R::branch_id, nullptr),
                          field("after_name", &R::after_name, nullptr),
                          field("after_id", &R::after_id, nullptr),
                          parsed("limit", &R::limit, page_size, 100)};
    }
};

}  // namespace

void register_product_page_operations(OperationRegistry& registry) {
    registry.add<PageQuery>({"get_products_page", Access::needs("products_view")},
                            [](Database& db, const PageQuery& request) -> Json { return products_page(db, request); });
}

}  // namespace orvessa::commerce
