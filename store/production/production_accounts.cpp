// The production account map: each slot's mapping key and the slots it falls back to.
#include "store/production/production_accounts.hpp"

#include <string>

#include "store/accounting/account_mappings.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

namespace {

// A mapped account that still exists; a mapping that names a deleted account counts as none.
std::optional<int64_t> mapped_account(Database& db, const std::string& key) {
    auto id = get_mapping_account_id(db, key);
    if (!id) return std::nullopt;
    Statement statement = db.get_connection().cached("SELECT 1 FROM accounts WHERE id = ?");
    statement.bind_int(1, *id);
    if (!statement.step()) return std::nullopt;
    return id;
}

template <class... Rest>
std::optional<int64_t> first_of(std::optional<int64_t> first, Rest... rest) {
    if constexpr (sizeof...(rest) == 0) {
        return first;
    } else {
        return first ? first : first_of(rest...);
    }
}

}  // namespace

ProductionAccounts read_production_accounts(Database& db) {
    ProductionAccounts accounts;
    auto inventory = mapped_account(db, "pos_inventory");
    auto cash = mapped_account(db, "pos_cash");
    accounts.raw_materials = first_of(mapped_account(db, "production_raw_material_inventory"), inventory);
    accounts.work_in_process = first_of(mapped_account(db, "production_wip"), accounts.raw_materials);
    accounts.finished_goods =
        first_of(mapped_account(db, "production_finished_goods_inventory"), inventory, accounts.raw_materials);
    accounts.labour_absorbed = first_of(mapped_account(db, "production_labor_absorption"), cash);
    accounts.overhead_absorbed = first_of(mapped_account(db, "production_overhead_absorption"), cash);
    accounts.waste = mapped_account(db, "production_waste_expense");
    return accounts;
}

ProductionAccounts resolve_production_accounts(Database& db) {
    // Its write guard joins the stage's transaction: the top-up is saved or undone with the stage.
    ensure_default_account_mappings(db);
    return read_production_accounts(db);
}

}  // namespace orvessa
