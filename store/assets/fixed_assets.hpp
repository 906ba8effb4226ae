// Fixed assets and their monthly depreciation into the ledger.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

struct FixedAssetFields {
    std::string asset_code;
    std::string asset_name;
    int64_t asset_account_id = 0;
    int64_t depreciation_expense_account_id = 0;
    int64_t accumulated_depreciation_account_id = 0;
    std::string purchase_date;
    double purchase_cost = 0;
    double salvage_value = 0;
    double useful_life_years = 5;
    std::string depreciation_method = "straight_line";  // or declining_balance
    double depreciation_rate = 0;                         // percent a year, for the declining method
    std::optional<int64_t> branch_id;
    std::optional<std::string> notes;
};

int64_t add_fixed_asset(Database& db, const FixedAssetFields& fields);
Json get_fixed_assets(Database& db, bool active_only);

// One month's depreciation of an asset given its figures, 2 decimals; 0 once nothing remains.
double monthly_depreciation(double cost, double salvage, double accumulated, double life_years,
                            const std::string& method, double rate_percent);

struct DepreciationRun {
    std::optional<std::string> run_date;  // ISO date or date-time; now when absent
    std::optional<std::vector<int64_t>> asset_ids;
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
    bool dry_run = false;
};

// Posts each active asset's month at most once; all or nothing.
Json run_fixed_assets_depreciation(Database& db, const DepreciationRun& run);

}  // namespace orvessa
