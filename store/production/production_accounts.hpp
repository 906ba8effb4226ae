// The accounts a production order posts to, found through the account mappings with their fallbacks.
#pragma once
#include <cstdint>
#include <optional>

namespace orvessa {

class Database;

struct ProductionAccounts {
    std::optional<int64_t> raw_materials;
    std::optional<int64_t> work_in_process;
    std::optional<int64_t> finished_goods;
    std::optional<int64_t> labour_absorbed;
    std::optional<int64_t> overhead_absorbed;
    std::optional<int64_t> waste;
};

// Tops the chart up first (inside the caller's open transaction, never committing it on its own), then
// resolves every slot. Postings call this; readers call read_production_accounts, which writes nothing.
ProductionAccounts resolve_production_accounts(Database& db);
ProductionAccounts read_production_accounts(Database& db);

}  // namespace orvessa
