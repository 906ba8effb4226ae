// The catalog: products of every kind and the records that hang off them; typed entry points for other modules.
#pragma once
#include <cstdint>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

void register_catalog_operations(OperationRegistry& registry);

// The product row with `category_name` and the derived stock of a carton; null when absent.
Json get_product_by_id(Database& db, int64_t product_id);
// Scan results (product, unit or variant hit); null when nothing matches.
Json get_product_by_barcode(Database& db, const Json& barcode);
Json get_product_by_plu(Database& db, const Json& plu_code);
Json get_product_by_serial(Database& db, const Json& serial_number);
bool is_barcode_available(Database& db, const Json& barcode, const Json& ignore_product_id);

// The values and controls of add_product / update_product. `fields` holds `products` columns only.
struct ProductWrite {
    Json fields;
    Json user_id;
    bool allow_duplicate_names = false;
    Json stock_branch_id;
    Json branch_id;
};
int64_t add_product(Database& db, const ProductWrite& write);
void update_product(Database& db, int64_t product_id, const ProductWrite& write);

// Re-prices every product built from `product_id`, inside the caller's transaction.
void recalculate_composite_costs(Database& db, int64_t product_id);
// Freezes the product's recipe (or the given component list) as its next version; returns the version id.
int64_t create_product_recipe_version(Database& db, int64_t product_id, const Json& components, const Json& notes,
                                      const Json& created_by);

// Serials brought by a purchase line, written in the caller's transaction.
void add_product_serials(Database& db, int64_t product_id, const Json& serials, const Json& purchase_item_id);
bool update_serial_status(Database& db, int64_t product_id, const std::string& serial_number,
                          const std::string& status, const Json& invoice_item_id);

}  // namespace orvessa
