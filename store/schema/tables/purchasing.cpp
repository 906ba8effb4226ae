// Purchasing tables: purchases and their lines.
#include "store/schema/table_groups.hpp"

namespace orvessa::schema {

const std::vector<TableDef>& purchasing_tables() {
    static const std::vector<TableDef> tables = {
        {"purchases",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"purchase_number", "TEXT", kUnique | kNotNull},
             {"supplier_id", "INTEGER", 0, nullptr, "suppliers"},
             {"branch_id", "INTEGER", 0, nullptr, "branches"},
             {"user_id", "INTEGER", 0, nullptr, "users"},
             {"total", "REAL", 0, "0"},
             {"paid_amount", "REAL", 0, "0"},
             {"payment_method", "TEXT", kAddedLater, "'cash'"},
             {"status", "TEXT", 0, "'completed'"},
             {"notes", "TEXT", 0},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
             {"tax_rate", "REAL", kAddedLater, "0"},
             {"tax_amount", "REAL", kAddedLater, "0"},
             {"currency_code", "TEXT", kAddedLater, "'ILS'"},
             {"exchange_rate", "REAL", kAddedLater, "1.0"},
             {"project_id", "INTEGER", kAddedLater},
         },
         {},
         {
             {"idx_purchases_created_at", "created_at", false},
             {"idx_purchases_supplier_created", "supplier_id, created_at", false},
         }},
        {"purchase_items",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"purchase_id", "INTEGER", kNotNull, nullptr, "purchases"},
             {"product_id", "INTEGER", kNotNull, nullptr, "products"},
             {"quantity", "REAL", kNotNull},
             {"unit_price", "REAL", kNotNull},
             {"total", "REAL", kNotNull},
             {"unit_name", "TEXT", kAddedLater},
             {"quantity_per_unit", "REAL", kAddedLater},  // empty: the base unit
         },
         {},
         {
             {"idx_purchase_items_purchase_id", "purchase_id", false},
             {"idx_purchase_items_product_id", "product_id", false},
         }},
    };
    return tables;
}

}  // namespace orvessa::schema
