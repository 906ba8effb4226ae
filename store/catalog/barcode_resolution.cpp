// Turning what a scanner or keyboard hands over into one cart-ready record: barcodes, PLUs, serials, variants.
#include "store/catalog/barcode_resolution.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
namespace commerce {
namespace {

// Each comparison of a stage is one index probe: barcode (exact and zero-stripped), trim(barcode) and
// CAST(barcode AS TEXT) each have their own index (see catalog_indexes.cpp). An exact match wins a tie.
std::string stage_match(const std::string& column) {
    return "(" + column + " = ?1 OR " + column + " = ?2 OR trim(" + column + ") = ?1 OR CAST(" + column +
           " AS TEXT) = ?1)";
}

// A unit size of 0 or less cannot divide stock or price; such (older) rows are read as 1.
double unit_size(const Json& row) {
    double size = row_number(row, "quantity_per_unit");
    return size > 0 ? size : 1.0;
}

double price_or(const Json& own, double fallback) {
    double value = json_number(own);
    return (own.is_null() || value == 0) ? fallback : value;
}

Json product_hit(Json row) {
    row["unit_quantity"] = 1;
    row["unit_name"] = row["unit"];
    return row;
}

Json unit_hit(const Json& row) {
    double size = unit_size(row);
    Json hit = Json::object();
    hit["id"] = row["product_id"];
    hit["barcode"] = row["barcode"];
    hit["name"] = as_text(row["product_name"]) + " - " + as_text(row["unit_name"]);
    hit["category_id"] = row["category_id"];
    hit["cost_price"] = price_or(row["cost_price"], row_number(row, "product_cost_price") * size);
    hit["sell_price"] = price_or(row["sell_price"], row_number(row, "product_sell_price") * size);
    hit["stock_qty"] = row_number(row, "product_stock_qty") / size;
    hit["unit_quantity"] = row["quantity_per_unit"].is_null() ? Json(1) : row["quantity_per_unit"];
    hit["unit_name"] = row["unit_name"];
    hit["image_path"] = row["image_path"];
    hit["is_composite"] = row["is_composite"];
    hit["is_restaurant_item"] = row["is_restaurant_item"];
    hit["is_active"] = row["is_active"];
    return hit;
}

// `own_prices`: the variant's prices as stored (the variant lookup); otherwise empty or 0 falls back to the product.
Json variant_hit(const Json& row, bool own_prices) {
    Json hit = Json::object();
    hit["id"] = row["product_id"];
    hit["barcode"] = row["barcode"];
    hit["name"] = as_text(row["product_name"]) + " - " + as_text(row["variant_name"]);
    if (own_prices) {
        hit["sell_price"] = row["sell_price"];
        hit["cost_price"] = row["cost_price"];
    } else {
        hit["sell_price"] = price_or(row["sell_price"], row_number(row, "product_sell_price"));
        hit["cost_price"] = price_or(row["cost_price"], row_number(row, "product_cost_price"));
    }
    hit["stock_qty"] = row["stock_qty"];
    hit["unit_quantity"] = 1;
    hit["category_id"] = row["category_id"];
    hit["image_path"] = row["image_path"];
    hit["is_variant"] = true;
    hit["variant_id"] = row["id"];
    return hit;
}

// Scans run many times a minute: their statements are prepared once per connection.
std::optional<Json> cached_row(Connection& connection, const std::string& sql, const Json& params) {
    Statement statement = connection.cached(sql);
    statement.bind_all(params);
    if (!statement.step()) return std::nullopt;
    return statement.row();
}

std::optional<Json> first_row(Connection& connection, const std::string& sql, const std::string& candidate) {
    return cached_row(connection, sql, Json::array({candidate, strip_leading_zeros(candidate)}));
}

Json resolve_candidate(Connection& connection, const std::string& candidate) {
    if (auto row = first_row(connection, product_stage_sql(), candidate)) return product_hit(std::move(*row));
    if (auto row = first_row(connection, unit_stage_sql(), candidate)) return unit_hit(*row);
    try {
        if (auto row = first_row(connection, variant_stage_sql(), candidate)) return variant_hit(*row, false);
    } catch (const DatabaseError&) {
        // An older variants table that cannot answer this stage simply has no hit.
    }
    return nullptr;
}

Json get_product_by_weight_code(Database& db, const Json& weight_code) {
    return cached_row(db.get_connection(), "SELECT * FROM products WHERE is_active = 1 AND weight_code = ? LIMIT 1",
                      Json::array({as_text(weight_code)}))
        .value_or(Json(nullptr));
}

Json get_product_by_variant_barcode(Database& db, const Json& barcode) {
    std::string code = as_text(barcode);
    if (code.empty()) return nullptr;
    auto row = cached_row(db.get_connection(),
        "SELECT v.*, p.name AS product_name, p.category_id, p.image_path FROM product_variants v "
        "JOIN products p ON p.id = v.product_id WHERE v.barcode = ? AND v.is_active = 1 AND p.is_active = 1 "
        "ORDER BY v.id LIMIT 1",
        Json::array({code}));
    return row ? variant_hit(*row, true) : Json(nullptr);
}

}  // namespace

std::vector<std::string> barcode_candidates(const std::string& scanned) {
    std::string s = trim_text(scanned);
    std::vector<std::string> candidates;
    if (s.empty()) return candidates;
    auto add = [&](std::string code) {
        if (!code.empty() && std::find(candidates.begin(), candidates.end(), code) == candidates.end())
            candidates.push_back(std::move(code));
    };
    add(s);
    add(strip_leading_zeros(s));
    if (s.size() >= 12) add(s.substr(0, s.size() - 1));
    if (s.size() == 12) add("0" + s);
    if (s.size() == 14) add(s.substr(1));
    if (s.size() >= 12 && s.front() == '5') add(s.substr(1));
    return candidates;
}

const std::string& product_stage_sql() {
    static const std::string sql = "SELECT * FROM products WHERE is_active = 1 AND " + stage_match("barcode") +
                                   " ORDER BY barcode = ?1 DESC, barcode = ?2 DESC, id LIMIT 1";
    return sql;
}

const std::string& unit_stage_sql() {
    static const std::string sql =
        "SELECT u.*, p.name AS product_name, p.category_id, p.cost_price AS product_cost_price, "
        "p.sell_price AS product_sell_price, p.stock_qty AS product_stock_qty, p.image_path, p.is_composite, "
        "p.is_restaurant_item, p.is_active FROM product_units u JOIN products p ON p.id = u.product_id "
        "WHERE p.is_active = 1 AND " +
        stage_match("u.barcode") + " ORDER BY u.barcode = ?1 DESC, u.barcode = ?2 DESC, u.id LIMIT 1";
    return sql;
}

const std::string& variant_stage_sql() {
    // A deleted variant (is_active 0) is not sold by scanning its old barcode.
    static const std::string sql =
        "SELECT v.*, p.name AS product_name, p.category_id, p.image_path, p.cost_price AS product_cost_price, "
        "p.sell_price AS product_sell_price FROM product_variants v JOIN products p ON p.id = v.product_id "
        "WHERE p.is_active = 1 AND COALESCE(v.is_active, 1) = 1 AND " +
        stage_match("v.barcode") + " ORDER BY v.barcode = ?1 DESC, v.barcode = ?2 DESC, v.id LIMIT 1";
    return sql;
}

namespace {

struct BarcodeLookup {
    Json barcode;
    static auto fields() { return std::tuple{field("barcode", &BarcodeLookup::barcode)}; }
};

struct PluLookup {
    Json plu_code;
    static auto fields() { return std::tuple{field("plu_code", &PluLookup::plu_code)}; }
};

struct WeightCodeLookup {
    Json weight_code;
    static auto fields() { return std::tuple{field("weight_code", &WeightCodeLookup::weight_code)}; }
};

struct SerialLookup {
    Json serial_number;
    static auto fields() { return std::tuple{field("serial_number", &SerialLookup::serial_number)}; }
};

}  // namespace

void register_barcode_operations(OperationRegistry& registry) {
    registry.add<BarcodeLookup>({"get_product_by_barcode", Access::logged_in()},
                                [](Database& db, const BarcodeLookup& q) -> Json { return orvessa::get_product_by_barcode(db, q.barcode); });
    registry.add<PluLookup>({"get_product_by_plu", Access::logged_in()},
                            [](Database& db, const PluLookup& q) -> Json { return orvessa::get_product_by_plu(db, q.plu_code); });
    registry.add<WeightCodeLookup>({"get_product_by_weight_code", Access::logged_in()},
                                   [](Database& db, const WeightCodeLookup& q) -> Json {
                                       return get_product_by_weight_code(db, q.weight_code);
                                   });
    registry.add<SerialLookup>({"get_product_by_serial", Access::logged_in()}, [](Database& db, const SerialLookup& q) -> Json {
        return orvessa::get_product_by_serial(db, q.serial_number);
    });
    registry.add<BarcodeLookup>({"get_product_by_variant_barcode", Access::logged_in()},
                                [](Database& db, const BarcodeLookup& q) -> Json { return get_product_by_variant_barcode(db, q.barcode); });
}

}  // namespace commerce

Json get_product_by_barcode(Database& db, const Json& barcode) {
    if (barcode.is_null()) return nullptr;
    Connection& connection = db.get_connection();
    for (const std::string& candidate : commerce::barcode_candidates(commerce::as_text(barcode))) {
        Json hit = commerce::resolve_candidate(connection, candidate);
        if (!hit.is_null()) return hit;
    }
    return nullptr;
}

Json get_product_by_plu(Database& db, const Json& plu_code) {
    std::string code = commerce::trim_text(commerce::as_text(plu_code));
    if (code.empty()) return nullptr;
    std::string stripped = commerce::strip_leading_zeros(code);
    auto row = commerce::cached_row(db.get_connection(),
        "SELECT * FROM products WHERE is_active = 1 AND is_weighted = 1 AND (weight_code = ?1 OR weight_code = ?2 OR "
        "ltrim(weight_code, '0') = ?2) ORDER BY weight_code = ?1 DESC, id LIMIT 1",
        Json::array({code, stripped}));
    return row ? commerce::product_hit(std::move(*row)) : Json(nullptr);
}

Json get_product_by_serial(Database& db, const Json& serial_number) {
    std::string serial = commerce::trim_text(commerce::as_text(serial_number));
    if (serial.empty()) return nullptr;
    auto row = commerce::cached_row(db.get_connection(),
        "SELECT p.* FROM product_serials s JOIN products p ON p.id = s.product_id "
        "WHERE s.serial_number = ? AND s.status = 'in_stock' ORDER BY s.id LIMIT 1",
        Json::array({serial}));
    if (!row) return nullptr;
    (*row)["serial_number"] = serial;
    return *row;
}

}  // namespace orvessa
