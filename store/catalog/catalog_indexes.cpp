// Expression indexes for code resolution: trimmed and as-text barcodes of products, units and variants, scale PLUs.
#include "store/catalog/catalog_indexes.hpp"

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
    };
    for (const char* sql : kIndexes) {
        try {
            connection.exec(sql);
        } catch (const DatabaseError&) {
        }
    }
}

}  // namespace orvessa::commerce
