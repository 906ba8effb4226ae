// Barcode ownership checks for the product form and new EAN-13 codes.
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/catalog/weight_barcode.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
namespace commerce {
namespace {

// An id to leave out of the checks; -1 (no product) when none is given.
int64_t ignored_id(const Json& value) { return positive_id(value).value_or(-1); }

Json check_barcode_exists(Database& db, const Json& barcode, const Json& exclude_id) {
    std::string code = trim_text(as_text(barcode));
    if (code.empty()) return nullptr;
    int64_t excluded = ignored_id(exclude_id);
    Connection& connection = db.get_connection();
    const char* const kOwners[] = {
        "SELECT 'product' AS source, id, name FROM products WHERE barcode = ?1 AND is_active = 1 AND id != ?2 "
        "ORDER BY id LIMIT 1",
        "SELECT 'unit' AS source, p.id, p.name FROM product_units u JOIN products p ON p.id = u.product_id "
        "WHERE u.barcode = ?1 AND p.is_active = 1 AND u.product_id != ?2 ORDER BY u.id LIMIT 1",
        "SELECT 'variant' AS source, p.id, p.name FROM product_variants v JOIN products p ON p.id = v.product_id "
        "WHERE v.barcode = ?1 AND v.is_active = 1 AND p.is_active = 1 AND v.product_id != ?2 ORDER BY v.id LIMIT 1",
    };
    for (const char* sql : kOwners) {
        Statement statement = connection.cached(sql);
        statement.bind_text(1, code).bind_int(2, excluded);
        if (statement.step()) return statement.row();
    }
    return nullptr;
}

bool code_taken(Connection& connection, const std::string& code) {
    Statement statement = connection.cached(
        "SELECT 1 FROM products WHERE barcode = ?1 UNION ALL SELECT 1 FROM product_units WHERE barcode = ?1 LIMIT 1");
    statement.bind_text(1, code);
    return statement.step();
}

// The prefix is padded with random digits to twelve, then the check digit is appended. The number of
// attempts is bounded: a long prefix leaves few codes, and a full range must end with an error, not a hang.
std::string generate_barcode(Database& db, const std::string& prefix) {
    if (prefix.size() > 12 || prefix.find_first_not_of("0123456789") != std::string::npos)
        throw ArgumentError("barcode prefix must be up to 12 digits");
    Connection& connection = db.get_connection();
    for (int attempt = 0; attempt < 10000; ++attempt) {
        std::string code = prefix;
        while (code.size() < 12) code += static_cast<char>('0' + randombytes_uniform(10));
        code += calculate_ean13_check_digit(code);
        if (!code_taken(connection, code)) return code;
    }
    throw UserError("barcodes_exhausted", "no free barcode left for prefix " + prefix);
}

}  // namespace

struct BarcodeAvailability {
    Json barcode;
    Json ignore_product_id;
    static auto fields() {
        return std::tuple{field("barcode", &BarcodeAvailability::barcode),
                          field("ignore_product_id", &BarcodeAvailability::ignore_product_id, nullptr)};
    }
};

struct BarcodeOwner {
    Json barcode;
    Json exclude_id;
    static auto fields() {
        return std::tuple{field("barcode", &BarcodeOwner::barcode), field("exclude_id", &BarcodeOwner::exclude_id, nullptr)};
    }
};

struct NewBarcode {
    Json prefix;
    static auto fields() { return std::tuple{field("prefix", &NewBarcode::prefix, "200")}; }
};

void register_barcode_code_operations(OperationRegistry& registry) {
    registry.add<BarcodeAvailability>({"is_barcode_available", Access::logged_in()},
                                      [](Database& db, const BarcodeAvailability& q) -> Json {
                                          return orvessa::is_barcode_available(db, q.barcode, q.ignore_product_id);
                                      });
    registry.add<BarcodeOwner>({"check_barcode_exists", Access::logged_in()}, [](Database& db, const BarcodeOwner& q) -> Json {
        return check_barcode_exists(db, q.barcode, q.exclude_id);
    });
    registry.add<NewBarcode>({"generate_barcode", Access::needs("products_add")}, [](Database& db, const NewBarcode& q) -> Json {
        return generate_barcode(db, q.prefix.is_null() ? std::string("200") : value_text(q.prefix));
    });
}

}  // namespace commerce

bool is_barcode_available(Database& db, const Json& barcode, const Json& ignore_product_id) {
    std::string code = commerce::as_text(barcode);
    if (code.empty()) return true;
    Statement statement = db.get_connection().cached(
        "SELECT 1 FROM products WHERE barcode = ?1 AND is_active = 1 AND id != ?2 "
        "UNION ALL SELECT 1 FROM product_units WHERE barcode = ?1 AND product_id != ?2 "
        "UNION ALL SELECT 1 FROM product_variants WHERE barcode = ?1 AND is_active = 1 AND product_id != ?2 LIMIT 1");
    statement.bind_text(1, code).bind_int(2, commerce::ignored_id(ignore_product_id));
    return !statement.step();
}

}  // namespace orvessa
