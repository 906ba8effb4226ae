// Production tables: recipe versions, production orders and their consumption.
#include "store/schema/table_groups.hpp"

namespace orvessa::schema {

const std::vector<TableDef>& production_tables() {
    static const std::vector<TableDef> tables = {
        {"product_recipe_versions",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"product_id", "INTEGER", kNotNull, nullptr, "products"},
             {"version_no", "INTEGER", kNotNull},
             {"notes", "TEXT", 0},
             {"created_by", "INTEGER", 0, nullptr, "users"},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
         },
         {"UNIQUE (product_id, version_no)"},
         {
             {"idx_recipe_versions_product_version", "product_id, version_no DESC", false},
         }},
        {"product_recipe_version_items",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"recipe_version_id", "INTEGER", kNotNull, nullptr, "product_recipe_versions"},
             {"component_product_id", "INTEGER", kNotNull, nullptr, "products"},
             {"quantity", "REAL", kNotNull},
             {"unit_cost", "REAL", 0, "0"},
         },
         {},
         {
             {"idx_recipe_version_items_version", "recipe_version_id, component_product_id", false},
         }},
        {"production_orders",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"production_number", "TEXT", kAddedLater},
             {"product_id", "INTEGER", kNotNull, nullptr, "products"},
             {"quantity_produced", "REAL", kNotNull},
             {"waste_quantity", "REAL", kAddedLater, "0"},
             {"labor_cost", "REAL", 0, "0"},
             {"other_costs", "REAL", 0, "0"},
             {"total_cost", "REAL", 0, "0"},
             {"unit_cost", "REAL", kAddedLater, "0"},
             {"branch_id", "INTEGER", kAddedLater, "1"},
             {"status", "TEXT", kAddedLater, "'completed'"},
             {"user_id", "INTEGER", 0, nullptr, "users"},
             {"recipe_version_id", "INTEGER", kAddedLater, nullptr, "product_recipe_versions"},
             {"notes", "TEXT", 0},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
             {"materials_issued_at", "TEXT", kAddedLater},
             {"completed_at", "TEXT", kAddedLater},
         },
         {},
         {
             {"idx_production_orders_created", "created_at DESC", false},
             {"idx_production_orders_branch_status", "branch_id, status, created_at DESC", false},
             {"idx_production_orders_product", "product_id, created_at DESC", false},
         }},
        {"production_consumption",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"order_id", "INTEGER", kNotNull, nullptr, "production_orders"},
             {"component_product_id", "INTEGER", kNotNull, nullptr, "products"},
             {"quantity_used", "REAL", kNotNull},
             {"unit_cost", "REAL", 0, "0"},
         },
         {},
         {
             {"idx_production_consumption_order", "order_id, component_product_id", false},
         }},
    };
    return tables;
}

}  // namespace orvessa::schema
