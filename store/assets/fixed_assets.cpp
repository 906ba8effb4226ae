// Fixed assets: the register, the monthly amount of each method and the depreciation run.
#include "store/assets/fixed_assets.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "store/accounting/journal.hpp"
#include "store/core/row_values.hpp"
#include "store/controls/live_audit.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

bool account_exists(Connection& connection, int64_t id) {
    return connection.query_one("SELECT 1 FROM accounts WHERE id = ?", Json::array({id})).has_value();
}

void validate(Connection& connection, const FixedAssetFields& fields) {
    if (fields.asset_code.empty() || fields.asset_name.empty())
        throw UserError("asset_code_required", "يرجى إدخال رمز الأصل واسمه", "Please enter the asset's code and name");
    for (int64_t account : {fields.asset_account_id, fields.depreciation_expense_account_id,
                            fields.accumulated_depreciation_account_id})
        if (!account_exists(connection, account))
            throw UserError("account_not_found", "حسابات الأصل غير صحيحة", "The asset's accounts are not valid");
    if (!is_calendar_date(fields.purchase_date))
        throw UserError("invalid_date", "تاريخ الشراء غير صالح (الصيغة YYYY-MM-DD)",
                        "The purchase date is not valid (YYYY-MM-DD)");
    for (double value : {fields.purchase_cost, fields.salvage_value, fields.depreciation_rate})
        if (!std::isfinite(value) || value < 0)
            throw UserError("invalid_amount", "يرجى إدخال مبلغ صحيح", "Please enter a valid amount");
    if (!std::isfinite(fields.useful_life_years) || fields.useful_life_years <= 0)
        throw UserError("invalid_life", "العمر الإنتاجي يجب أن يكون أكبر من صفر", "The useful life must be above zero");
    if (fields.depreciation_method != "straight_line" && fields.depreciation_method != "declining_balance")
        throw UserError("invalid_method", "طريقة الاستهلاك غير معروفة", "Unknown depreciation method");
}

struct RunPeriod {
    std::string date;  // up to 19 characters
    int year = 0;
    int month = 0;
};

RunPeriod run_period(const std::optional<std::string>& given) {
    RunPeriod period;
    period.date = given && !given->empty() ? given->substr(0, 19) : local_timestamp();
    if (!is_calendar_date_time(period.date))
        throw UserError("invalid_date", "تاريخ الاستهلاك غير صالح (الصيغة YYYY-MM-DD)",
                        "The depreciation date is not valid (YYYY-MM-DD)");
    period.year = std::stoi(period.date.substr(0, 4));
    period.month = std::stoi(period.date.substr(5, 2));
    return period;
}

struct AssetRow {
    int64_t id;
    std::string code;
    std::string name;
    int64_t expense_account;
    int64_t accumulated_account;
    double cost;
    double salvage;
    double accumulated;
    double life;
    std::string method;
    double rate;
    std::optional<int64_t> branch_id;
};

std::vector<AssetRow> active_assets(Connection& connection, const std::optional<std::vector<int64_t>>& ids) {
    std::vector<AssetRow> assets;
    for (const Json& row : connection.query("SELECT * FROM fixed_assets WHERE status = 'active' ORDER BY asset_code, id",
                                            Json::array())) {
        int64_t id = row["id"].get<int64_t>();
        if (ids && std::find(ids->begin(), ids->end(), id) == ids->end()) continue;
        assets.push_back({id, row["asset_code"].get<std::string>(), row["asset_name"].get<std::string>(),
                          row["depreciation_expense_account_id"].get<int64_t>(),
                          row["accumulated_depreciation_account_id"].get<int64_t>(),
                          json_number(row["purchase_cost"]), json_number(row["salvage_value"]),
                          json_number(row["accumulated_depreciation"]), json_number(row["useful_life_years"]),
                          json_text(row["depreciation_method"]), json_number(row["depreciation_rate"]),
                          json_id(row["branch_id"])});
    }
    return assets;
}

void post_depreciation(Database& db, const AssetRow& asset, const RunPeriod& period, double amount,
                       const DepreciationRun& run) {
    Connection& connection = db.get_connection();
    JournalEntryRequest entry;
    entry.entry_date = period.date;
    entry.description = "قيد استهلاك شهري للأصل " + asset.name + " (" + asset.code + ")";
    entry.lines = {{asset.expense_account, amount, 0, "استهلاك أصل ثابت " + asset.code},
                   {asset.accumulated_account, 0, amount, "مجمع استهلاك أصل " + asset.code}};
    entry.user_id = run.user_id;
    entry.branch_id = run.branch_id ? run.branch_id : asset.branch_id;
    entry.reference_type = "fixed_asset_depreciation";
    entry.reference_id = asset.id;
    PostedEntry posted = create_journal_entry(db, entry);
    connection.execute(
        "INSERT INTO fixed_asset_depreciation_runs (asset_id, period_year, period_month, run_date, amount, "
        "journal_entry_id, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        Json::array({asset.id, period.year, period.month, period.date, amount, posted.id, opt_json(run.user_id),
                     utc_timestamp()}));
    double accumulated = round_money(asset.accumulated + amount);
    double book_value = round_money(std::max(asset.cost - asset.salvage - accumulated, 0.0));
    connection.execute("UPDATE fixed_assets SET accumulated_depreciation = ?, current_book_value = ? WHERE id = ?",
                       Json::array({accumulated, book_value, asset.id}));
}

}  // namespace

int64_t add_fixed_asset(Database& db, const FixedAssetFields& given) {
    FixedAssetFields fields = given;
    fields.asset_code = trim_text(fields.asset_code);
    fields.asset_name = trim_text(fields.asset_name);
    Connection& connection = db.get_connection();
    validate(connection, fields);
    WriteTransaction transaction(connection);
    if (connection.query_one("SELECT 1 FROM fixed_assets WHERE asset_code = ?", Json::array({fields.asset_code})))
        throw UserError("asset_code_taken", "رمز الأصل مستخدم من قبل", "The asset code is already used");
    connection.execute(
        "INSERT INTO fixed_assets (asset_code, asset_name, asset_account_id, depreciation_expense_account_id, "
        "accumulated_depreciation_account_id, purchase_date, purchase_cost, salvage_value, useful_life_years, "
        "depreciation_method, depreciation_rate, accumulated_depreciation, current_book_value, status, branch_id, notes) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 'active', ?, ?)",
        Json::array({fields.asset_code, fields.asset_name, fields.asset_account_id,
                     fields.depreciation_expense_account_id, fields.accumulated_depreciation_account_id,
                     fields.purchase_date, fields.purchase_cost, fields.salvage_value, fields.useful_life_years,
                     fields.depreciation_method, fields.depreciation_rate,
                     round_money(std::max(fields.purchase_cost - fields.salvage_value, 0.0)), opt_json(fields.branch_id),
                     opt_json(fields.notes)}));
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

Json get_fixed_assets(Database& db, bool active_only) {
    std::string sql = "SELECT * FROM fixed_assets";
    if (active_only) sql += " WHERE status = 'active'";
    return db.get_connection().query(sql + " ORDER BY asset_code", Json::array());
}

double monthly_depreciation(double cost, double salvage, double accumulated, double life_years,
                            const std::string& method, double rate_percent) {
    double base = std::max(cost - salvage, 0.0);
    double remaining = std::max(base - accumulated, 0.0);
    if (remaining <= kMoneyTolerance) return 0;
    double monthly = 0;
    if (method == "declining_balance" && rate_percent > 0) {
        monthly = std::max((cost - accumulated) * rate_percent / 100.0 / 12.0, 0.0);
    } else {
        double months = std::max(std::round(life_years * 12.0), 1.0);
        monthly = base / months;
    }
    return round_money(std::min(monthly, remaining));
}

Json run_fixed_assets_depreciation(Database& db, const DepreciationRun& run) {
    RunPeriod period = run_period(run.run_date);
    Connection& connection = db.get_connection();
    // The write lock is taken before reading the runs, so two workstations never post the same month twice.
    WriteTransaction transaction(connection, Durability::Full);
    Json skipped = Json::array();
    int posted_assets = 0;
    double total = 0;
    for (const AssetRow& asset : active_assets(connection, run.asset_ids)) {
        if (connection.query_one("SELECT 1 FROM fixed_asset_depreciation_runs WHERE asset_id = ? AND period_year = ? "
                                 "AND period_month = ?",
                                 Json::array({asset.id, period.year, period.month}))) {
            skipped.push_back({{"asset_id", asset.id}, {"reason", "already_posted"}});
            continue;
        }
        double amount = monthly_depreciation(asset.cost, asset.salvage, asset.accumulated, asset.life, asset.method,
                                             asset.rate);
        if (amount <= 0) {
            skipped.push_back({{"asset_id", asset.id}, {"reason", "no_remaining_value"}});
            continue;
        }
        if (!run.dry_run) post_depreciation(db, asset, period, amount, run);
        ++posted_assets;
        total += amount;
    }
    if (!run.dry_run && posted_assets > 0) {
        commit_money_document(db, transaction, "fixed_asset_depreciation", "fixed_asset_depreciation");
    }
    // A dry run, or a month with nothing to post, leaves the guard to roll back its empty transaction.
    return {{"period_year", period.year},
            {"period_month", period.month},
            {"posted_assets", posted_assets},
            {"total_depreciation", round_money(total)},
            {"skipped", skipped},
            {"dry_run", run.dry_run}};
}

}  // namespace orvessa
