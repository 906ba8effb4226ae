// The fixed-asset operations as the store exposes them.
#include "store/assets/asset_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/assets/fixed_assets.hpp"
#include "store/core/common_requests.hpp"
#include "store/core/database.hpp"

namespace orvessa {

namespace {

struct FixedAssetRequest : FixedAssetFields {
    static auto fields() {
        using R = FixedAssetRequest;
        return std::tuple{field("asset_code", &R::asset_code),
                          field("asset_name", &R::asset_name),
                          field("asset_account_id", &R::asset_account_id),
                          field("depreciation_expense_account_id", &R::depreciation_expense_account_id),
                          field("accumulated_depreciation_account_id", &R::accumulated_depreciation_account_id),
                          field("purchase_date", &R::purchase_date),
                          field("purchase_cost", &R::purchase_cost),
                          field("salvage_value", &R::salvage_value, 0),
                          field("useful_life_years", &R::useful_life_years, 5),
                          field("depreciation_method", &R::depreciation_method, "straight_line").null_as_fallback(),
                          field("depreciation_rate", &R::depreciation_rate, 0),
                          field("branch_id", &R::branch_id, nullptr),
                          field("notes", &R::notes, nullptr)};
    }
};

// The assets a run is limited to, when a list is given; entries that name no id are skipped.
std::optional<std::vector<int64_t>> asset_id_list(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<int64_t> ids;
    for (const Json& id : value)
        if (auto parsed = json_id(id)) ids.push_back(*parsed);
    return ids;
}

struct DepreciationRequest : DepreciationRun {
    static auto fields() {
        using R = DepreciationRequest;
        return std::tuple{field("run_date", &R::run_date, nullptr),
                          parsed("asset_ids", &R::asset_ids, asset_id_list, nullptr),
                          field("user_id", &R::user_id, nullptr).acting(),
                          field("branch_id", &R::branch_id, nullptr),
                          field("dry_run", &R::dry_run, false)};
    }
};

}  // namespace

void register_asset_operations(OperationRegistry& r) {
    r.add<FixedAssetRequest>({"add_fixed_asset", Access::needs("accounting_view")},
                             [](Database& db, const FixedAssetRequest& asset) -> Json { return add_fixed_asset(db, asset); });
    r.add<ActiveOnly>({"get_fixed_assets", Access::needs("accounting_view")},
                      [](Database& db, const ActiveOnly& q) -> Json { return get_fixed_assets(db, q.active_only); });
    r.add<DepreciationRequest>({"run_fixed_assets_depreciation", Access::needs("accounting_view")},
                               [](Database& db, const DepreciationRequest& run) -> Json {
                                   return run_fixed_assets_depreciation(db, run);
                               });
}

}  // namespace orvessa
