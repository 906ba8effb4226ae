// The list of modules whose operations make up the store. A new module adds one line here.
#include "store/access/access_operations.hpp"
#include "store/accounting/accounting_operations.hpp"
#include "store/accounting/statements.hpp"
#include "store/analytics/analytics.hpp"
#include "store/banking/check_portfolio.hpp"
#include "store/banking/checks.hpp"
#include "store/controls/control_corrections.hpp"
#include "store/cash/drawer_transactions.hpp"
#include "store/fiscal/fiscal_operations.hpp"
#include "store/assets/asset_operations.hpp"
#include "store/dimensions/dimension_operations.hpp"
#include "store/cash/cash_operations.hpp"
#include "store/controls/integration_health.hpp"
#include "store/controls/inventory_control_report.hpp"
#include "store/banking/banking_operations.hpp"
#include "store/catalog/catalog.hpp"
#include "store/hr/hr_operations.hpp"
#include "store/import/import_operations.hpp"
#include "store/insights/insights.hpp"
#include "store/orders/orders_operations.hpp"
#include "store/parties/party_operations.hpp"
#include "store/pricing/pricing_operations.hpp"
#include "store/production/production_operations.hpp"
#include "store/purchasing/purchases.hpp"
#include "store/sales/web_orders.hpp"
#include "store/sales/checkout_operations.hpp"
#include "store/sales/receipt_reads.hpp"
#include "store/sales/returns_operations.hpp"
#include "store/sales/sales_operations.hpp"
#include "store/stock/stock.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/settings_operations.hpp"
#include "store/system/language_packs.hpp"
#include "store/system/store_settings.hpp"
#include "store/access/admin_confirmation.hpp"
#include "store/core/backup.hpp"

namespace orvessa {

// Fills one registry with the store's operations by passing the same reference to one module after
// another. The modules keep their own operation names, access rights and handlers, so this
// function knows only their registration functions. It returns nothing and catches nothing: an
// exception from one module ends the list there, with the earlier modules already added.
void register_all_operations(OperationRegistry& registry) {
    register_settings_operations(registry);
    register_access_operations(registry);
    register_accounting_operations(registry);
    register_statement_operations(registry);
    register_analytics_operations(registry);
    register_catalog_operations(registry);
    register_stock_operations(registry);
    register_party_operations(registry);
    register_pricing_operations(registry);
    register_sales_operations(registry);
    register_web_order_operations(registry);
    register_return_operations(registry);
    // Brings the quotation operations, from numbering to conversion into an invoice, and
    // create_counter_sale for the till.
    register_checkout_operations(registry);
    // This function lives in the nested namespace orders. The registry type belongs to orvessa
    // itself, so neither ordinary nor argument-dependent lookup would find the name without the
    // qualifier.
    orders::register_order_operations(registry);
    register_receipt_read_operations(registry);
    // Adds generate_purchase_number, create_purchase and get_purchase_items.
    register_purchase_operations(registry);
    register_drawer_transaction_operations(registry);
    register_check_operations(registry);
    register_cash_operations(registry);
    register_fiscal_operations(registry);
    register_asset_operations(registry);
    register_dimension_operations(registry);
    register_check_portfolio_operations(registry);
    register_control_correction_operations(registry);
    register_banking_operations(registry);
    register_inventory_control_operations(registry);
    register_integration_health_operations(registry);
    register_language_pack_operations(registry);
    register_store_settings_operations(registry);
    register_backup_operations(registry);
    register_admin_confirmation_operations(registry);
    register_hr_operations(registry);
    register_insight_operations(registry);
    register_production_operations(registry);
    // A call added to this list also needs its module's header among the includes above, since the
    // function must be declared before it is used here.
    register_import_operations(registry);
}

}  // namespace orvessa
