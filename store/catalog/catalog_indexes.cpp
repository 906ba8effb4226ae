// Expression indexes for code resolution: trimmed and as-text barcodes of products, units and variants, scale PLUs.
#include "store/catalog/catalog_indexes.hpp"

#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::commerce {

void create_catalog_lookup_indexes(Connection& connection) {
    static const char* const kIndexes[] = {
        "CREATE INDEX IF NOT EXISTS idx_products_barcode_trim ON products(trim(barcode))",
        "CREATE INDEX IF NOT EXISTS idx_products_barcode_text ON products(CAST(barcode AS TEXT))",
        "CREATE INDEX IF NOT EXISTS idx_product_units_barcode_trim ON product_units(trim(barcode))",
        "CREATE INDEX IF NOT EXISTS idx_product_units_barcode_text ON product_units(CAST(barcode AS TEXT))",
        "CREATE INDEX IF NOT EXISTS idx_product_variants_barcode_trim ON product_variants(trim(barcode))",
        "CREATE INDEX IF NOT EXISTS idx_product_variants_barcode_text ON product_variants(CAST(barcode AS TEXT))",
        "CREATE INDEX IF NOT EXISTS idx_product_serials_serial ON product_serials(serial_number, status)",
        "CREATE INDEX IF NOT EXISTS idx_products_weight_code ON products(weight_code)",
        "CREATE INDEX IF NOT EXISTS idx_products_weight_code_digits ON products(ltrim(weight_code, '0'))",
        // A category's products in name order, a page at a time, without sorting the whole category.
        "CREATE INDEX IF NOT EXISTS idx_products_category_name ON products(category_id, is_active, name)",
    };
    for (const char* sql : kIndexes) {
        try {
            connection.exec(sql);
        } catch (const DatabaseError&) {
        }
    }
    create_product_search_index(connection);
}

bool has_product_search_index(Connection& connection) {
    return connection.scalar("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'products_search'",
                             Json::array())
        .has_value();
}

bool create_product_search_index(Connection& connection) {
    static const char* const kTriggers[] = {
        "CREATE TRIGGER IF NOT EXISTS products_search_insert AFTER INSERT ON products BEGIN "
        "INSERT INTO products_search (rowid, name, barcode) VALUES (new.id, new.name, new.barcode); END",
        "CREATE TRIGGER IF NOT EXISTS products_search_delete AFTER DELETE ON products BEGIN "
        "INSERT INTO products_search (products_search, rowid, name, barcode) "
        "VALUES ('delete', old.id, old.name, old.barcode); END",
        "CREATE TRIGGER IF NOT EXISTS products_search_update AFTER UPDATE OF name, barcode ON products BEGIN "
        "INSERT INTO products_search (products_search, rowid, name, barcode) "
        "VALUES ('delete', old.id, old.name, old.barcode); "
        "INSERT INTO products_search (rowid, name, barcode) VALUES (new.id, new.name, new.barcode); END",
    };
    try {
        const bool existed = has_product_search_index(connection);
        if (!existed)
            connection.exec(
                "CREATE VIRTUAL TABLE products_search USING fts5(name, barcode, content='products', "
                "content_rowid='id', tokenize='trigram')");
        for (const char* sql : kTriggers) connection.exec(sql);
        if (!existed) connection.exec("INSERT INTO products_search (products_search) VALUES ('rebuild')");
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

}  // namespace orvessa::commerce
