// The catalog's operations, registered concern by concern (each lives beside its code).
#pragma once

namespace orvessa {
class OperationRegistry;
}

namespace orvessa::commerce {

void register_category_operations(OperationRegistry& registry);
void register_product_read_operations(OperationRegistry& registry);
void register_barcode_operations(OperationRegistry& registry);
void register_barcode_code_operations(OperationRegistry& registry);
void register_product_write_operations(OperationRegistry& registry);
void register_unit_operations(OperationRegistry& registry);
void register_recipe_operations(OperationRegistry& registry);
void register_product_list_operations(OperationRegistry& registry);
void register_serial_operations(OperationRegistry& registry);
void register_pos_product_operations(OperationRegistry& registry);
void register_product_page_operations(OperationRegistry& registry);
void register_product_form_operations(OperationRegistry& registry);

}  // namespace orvessa::commerce
