// The catalog module's entry in the operation registry.
#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/web_links.hpp"

namespace orvessa {

void register_catalog_operations(OperationRegistry& registry) {
    commerce::register_category_operations(registry);
    commerce::register_product_read_operations(registry);
    commerce::register_barcode_operations(registry);
    commerce::register_barcode_code_operations(registry);
    commerce::register_product_write_operations(registry);
    commerce::register_unit_operations(registry);
    commerce::register_recipe_operations(registry);
    commerce::register_product_list_operations(registry);
    commerce::register_serial_operations(registry);
    commerce::register_pos_product_operations(registry);
    commerce::register_product_page_operations(registry);
    commerce::register_product_form_operations(registry);
    commerce::register_web_link_operations(registry);
}

}  // namespace orvessa
