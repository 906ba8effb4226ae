// The order of initialize: tables before their indexes, triggers and upgrades, then the seeds.
// A brand-new file gets the full schema in its first start; a current file is only looked at.
// It sits above the domains because the plan runs their indexes and seeds; core only declares run_initialize.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_indexes.hpp"
#include "store/sales/invoice_indexes.hpp"
#include "store/access/permissions.hpp"
#include "store/access/users.hpp"
#include "store/accounting/account_mappings.hpp"
#include "store/fiscal/fiscal_years.hpp"
#include "store/controls/ledger_watch.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/initialize.hpp"
#include "store/core/sqlite.hpp"
#include "store/schema/seeds.hpp"
#include "store/schema/table_groups.hpp"
#include "store/schema/upgrade.hpp"

namespace orvessa {
namespace {

void seed_first_fiscal_year(Database& db) {
    // The calendar year of today opens when no fiscal year covers it, at the first start and every later one.
    ensure_fiscal_year_for_date(db, today());
}

}  // namespace

void run_initialize(Database& db) {
    using namespace schema;
    Connection& connection = db.get_connection();
    UpgradeReport report;

    // 1. System tables and the currencies they price in.
    create_or_upgrade(connection, system_tables(), report);
    create_or_upgrade(connection, *find_table("currencies"), report);
    seed_default_currencies(db);

    // 2-3. Every other table, created in full or upgraded column by column.
    for (const auto* group : all_table_groups())
        if (group != &system_tables()) create_or_upgrade(connection, *group, report);

    // Secondary indexes as one batch whose errors are ignored, the component rule, backfills.
    for (const auto* group : all_table_groups()) create_indexes(connection, *group);
    drop_superseded_indexes(connection);
    commerce::create_catalog_lookup_indexes(connection);
    sales::create_invoice_lookup_indexes(connection);
    create_component_triggers(connection);
    backfill_invoices(connection, report);
    seed_first_fiscal_year(db);

    // 4. Seeds of the first start.
    seed_first_branch(db);
    seed_administrator_account(db);
    seed_default_settings(db);
    seed_default_categories(db);
    seed_default_accounts(db);  // the default chart at the first start, its top-up at every later one
    // A new file is topped up in the same start, so it is complete at once and the next start changes nothing.
    ensure_default_account_mappings(db);
    install_ledger_watch(db);

    // Last: default role permissions, each only where no grant exists yet.
    init_default_permissions(db);
}

}  // namespace orvessa
