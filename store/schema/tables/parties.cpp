// Party tables: customers, suppliers and their ledgers.
#include "store/schema/table_groups.hpp"

namespace orvessa::schema {

const std::vector<TableDef>& parties_tables() {
    static const std::vector<TableDef> tables = {
        {"customers",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"name", "TEXT", kNotNull},
             {"phone", "TEXT", 0},
             {"address", "TEXT", 0},
             {"balance", "REAL", 0, "0"},
             {"customer_type", "TEXT", kAddedLater, "'retail'"},
             {"credit_limit", "REAL", kAddedLater, "0"},
             {"is_active", "INTEGER", 0, "1"},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
             {"preferred_currency", "TEXT", kAddedLater, "'ILS'"},
             {"loyalty_points", "REAL", kAddedLater, "0"},
         },
         {},
         {
             {"idx_customers_active_name", "is_active, name COLLATE NOCASE", false},
             {"idx_customers_phone", "phone", false},
         }},
        {"customer_transactions",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"customer_id", "INTEGER", kNotNull, nullptr, "customers"},
             {"transaction_type", "TEXT", kNotNull},
             {"amount", "REAL", kNotNull},
             {"reference_type", "TEXT", 0},
             {"reference_id", "INTEGER", 0},
             {"notes", "TEXT", 0},
             {"user_id", "INTEGER", 0, nullptr, "users"},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
             {"currency_code", "TEXT", kAddedLater, "'ILS'"},
             {"exchange_rate", "REAL", kAddedLater, "1.0"},
             {"project_id", "INTEGER", kAddedLater},
         },
         {},
         {
             {"idx_customer_transactions_core", "customer_id, transaction_type, created_at", false},
             {"idx_customer_transactions_created_core", "created_at, customer_id, transaction_type", false},
             {"idx_customer_transactions_customer_created", "customer_id, created_at", false},
         }},
        {"suppliers",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"name", "TEXT", kNotNull},
             {"phone", "TEXT", 0},
             {"address", "TEXT", 0},
             {"balance", "REAL", 0, "0"},
             {"is_active", "INTEGER", 0, "1"},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
         },
         {},
         {
             {"idx_suppliers_active_name", "is_active, name COLLATE NOCASE", false},
             {"idx_suppliers_phone", "phone", false},
         }},
        {"supplier_transactions",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"supplier_id", "INTEGER", kNotNull, nullptr, "suppliers"},
             {"transaction_type", "TEXT", kNotNull},
             {"amount", "REAL", kNotNull},
             {"reference_type", "TEXT", 0},
             {"reference_id", "INTEGER", 0},
             {"notes", "TEXT", 0},
             {"user_id", "INTEGER", 0, nullptr, "users"},
             {"currency_code", "TEXT", kAddedLater, "'ILS'"},
             {"exchange_rate", "REAL", kAddedLater, "1.0"},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
             {"project_id", "INTEGER", kAddedLater},
         },
         {},
         {
             {"idx_supplier_transactions_created_core", "created_at, supplier_id, transaction_type", false},
             {"idx_supplier_transactions_supplier_created", "supplier_id, created_at", false},
         }},
    };
    return tables;
}

}  // namespace orvessa::schema
