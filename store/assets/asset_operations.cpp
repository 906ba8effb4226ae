// The fixed-asset operations as the store exposes them.
#include "store/assets/asset_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/accounting/json_util.hpp"
#include "store/assets/fixed_assets.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

void register_asset_operations(OperationRegistry& r) {
    r.add({"add_fixed_asset",
           {"asset_code", "asset_name", "asset_account_id", "depreciation_expense_account_id",
            "accumulated_depreciation_account_id", "purchase_date", "purchase_cost", {"salvage_value", 0},
            {"useful_life_years", 5}, {"depreciation_method", "straight_line"}, {"depreciation_rate", 0},
            {"branch_id", nullptr}, {"notes", nullptr}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              FixedAssetFields fields;
              fields.asset_code = a.str("asset_code");
              fields.asset_name = a.str("asset_name");
              fields.asset_account_id = a.integer("asset_account_id");
              fields.depreciation_expense_account_id = a.integer("depreciation_expense_account_id");
              fields.accumulated_depreciation_account_id = a.integer("accumulated_depreciation_account_id");
              fields.purchase_date = a.str("purchase_date");
              fields.purchase_cost = a.num("purchase_cost");
              fields.salvage_value = a.num("salvage_value");
              fields.useful_life_years = a.num("useful_life_years");
              fields.depreciation_method = a.is_null("depreciation_method") ? "straight_line" : a.str("depreciation_method");
              fields.depreciation_rate = a.num("depreciation_rate");
              fields.branch_id = a.opt_integer("branch_id");
              fields.notes = a.opt_str("notes");
              return add_fixed_asset(db, fields);
          });
    r.add({"get_fixed_assets", {{"active_only", true}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json { return get_fixed_assets(db, a.flag("active_only")); });
    r.add({"run_fixed_assets_depreciation",
           {{"run_date", nullptr}, {"asset_ids", nullptr}, {"user_id", nullptr}, {"branch_id", nullptr},
            {"dry_run", false}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              DepreciationRun run;
              run.run_date = a.opt_str("run_date");
              if (a["asset_ids"].is_array()) {
                  run.asset_ids.emplace();
                  for (const Json& id : a["asset_ids"])
                      if (auto parsed = accounting::json_id(id)) run.asset_ids->push_back(*parsed);
              }
              run.user_id = a.acting_user_id("user_id");
              run.branch_id = a.opt_integer("branch_id");
              run.dry_run = a.flag("dry_run");
              return run_fixed_assets_depreciation(db, run);
          });
}

}  // namespace orvessa
