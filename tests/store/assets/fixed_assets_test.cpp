// Fixed assets: the monthly amount of each method and the depreciation run posted once a month.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "store/accounting/accounts.hpp"
#include "store/assets/fixed_assets.hpp"
#include "store/core/errors.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"
#include "tests/store/cash/cash_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

struct MonthlyCase {
    double cost, salvage, accumulated, life;
    const char* method;
    double rate, expected;
};

class MonthlyDepreciationTest : public ::testing::TestWithParam<MonthlyCase> {};

TEST_P(MonthlyDepreciationTest, FollowsTheMethod) {
    const MonthlyCase& c = GetParam();
    EXPECT_DOUBLE_EQ(monthly_depreciation(c.cost, c.salvage, c.accumulated, c.life, c.method, c.rate), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, MonthlyDepreciationTest,
    ::testing::Values(MonthlyCase{12000, 0, 0, 5, "straight_line", 0, 200},
                      MonthlyCase{12000, 2000, 0, 5, "straight_line", 0, 166.67},
                      MonthlyCase{12000, 0, 2000, 5, "declining_balance", 20, 166.67},
                      MonthlyCase{12000, 0, 0, 5, "declining_balance", 0, 200},  // no rate: straight line
                      MonthlyCase{12000, 0, 11900, 5, "straight_line", 0, 100},   // only what remains
                      MonthlyCase{12000, 0, 12000, 5, "straight_line", 0, 0},
                      MonthlyCase{500, 800, 0, 5, "straight_line", 0, 0},         // salvage above cost
                      MonthlyCase{1200, 0, 0, 0.01, "straight_line", 0, 1200}));   // under a month: one month

class DepreciationRunTest : public AccountingTest {
protected:
    void SetUp() override {
        AccountingTest::SetUp();
        FixedAssetFields fields;
        fields.asset_code = " VAN-1 ";
        fields.asset_name = "سيارة توصيل";
        fields.asset_account_id = account("11");
        fields.depreciation_expense_account_id = account("52");
        fields.accumulated_depreciation_account_id =
            add_account(*db, {"119", "مجمع الاستهلاك", "asset", account("11"), 0, std::nullopt});
        fields.purchase_date = "2026-01-01";
        fields.purchase_cost = 12000;
        van = add_fixed_asset(*db, fields);
    }
    void TearDown() override {
        if (db) orvessa::testing::expect_books_invariants(*db);
        AccountingTest::TearDown();
    }
    Json run(const std::string& date, bool dry_run = false) {
        return run_fixed_assets_depreciation(*db, {date, std::nullopt, std::nullopt, std::nullopt, dry_run});
    }
    Json asset() { return get_fixed_assets(*db, true)[0]; }
    int64_t van = 0;
};

TEST_F(DepreciationRunTest, TheSameMonthPostsOnceAndADryRunPostsNothing) {
    Json dry = run("2026-03-31", true);
    EXPECT_EQ(dry["posted_assets"], 1);
    EXPECT_DOUBLE_EQ(dry["total_depreciation"].get<double>(), 200);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries").get<int>(), 0);
    EXPECT_EQ(run("2026-03-31")["posted_assets"], 1);
    Json again = run("2026-03-05 10:00:00");
    EXPECT_EQ(again["posted_assets"], 0);
    EXPECT_EQ(again["skipped"], Json::array({{{"asset_id", van}, {"reason", "already_posted"}}}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'fixed_asset_depreciation'").get<int>(), 1);
    EXPECT_DOUBLE_EQ(asset()["accumulated_depreciation"].get<double>(), 200);
    EXPECT_DOUBLE_EQ(asset()["current_book_value"].get<double>(), 11800);
    EXPECT_EQ(asset()["asset_code"], "VAN-1");
    EXPECT_DOUBLE_EQ(balance("52"), 200);
}

TEST_F(DepreciationRunTest, SixtyMonthsUseTheWholeCostThenNothingRemains) {
    for (int month = 0; month < 60; ++month) {
        int year = 2026 + month / 12;
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-28", year, month % 12 + 1);
        // Later years open by hand: the run is dated far beyond today.
        if (month % 12 == 0 && year > 2026)
            conn().execute("INSERT INTO fiscal_years (name, start_date, end_date, status) VALUES (?, ?, ?, 'open')",
                           Json::array({std::to_string(year), std::to_string(year) + "-01-01",
                                        std::to_string(year) + "-12-31"}));
        ASSERT_DOUBLE_EQ(run(date)["total_depreciation"].get<double>(), 200) << date;
    }
    Json after = run("2031-01-28");
    EXPECT_EQ(after["skipped"][0]["reason"], "no_remaining_value");
    EXPECT_DOUBLE_EQ(asset()["current_book_value"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(asset()["accumulated_depreciation"].get<double>(), 12000);
}

TEST_F(DepreciationRunTest, ARunThatCannotPostLeavesNothing) {
    conn().exec("UPDATE fiscal_years SET status = 'closed'");
    EXPECT_THROW(run("2026-04-30"), UserError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fixed_asset_depreciation_runs").get<int>(), 0);
    EXPECT_DOUBLE_EQ(asset()["accumulated_depreciation"].get<double>(), 0);
}

TEST_F(DepreciationRunTest, BadAssetsAreRefused) {
    FixedAssetFields fields;
    fields.asset_name = "x";
    fields.asset_account_id = account("11");
    fields.depreciation_expense_account_id = account("52");
    fields.accumulated_depreciation_account_id = account("11");
    fields.purchase_date = "2026-01-01";
    fields.purchase_cost = 100;
    std::vector<std::pair<const char*, std::function<void(FixedAssetFields&)>>> faults = {
        {"asset_code_taken", [](FixedAssetFields& f) { f.asset_code = "VAN-1"; }},
        {"asset_code_required", [](FixedAssetFields& f) { f.asset_code = " "; }},
        {"account_not_found", [](FixedAssetFields& f) { f.asset_code = "A"; f.asset_account_id = 99999; }},
        {"invalid_date", [](FixedAssetFields& f) { f.asset_code = "A"; f.purchase_date = "2026-13-01"; }},
        {"invalid_amount", [](FixedAssetFields& f) { f.asset_code = "A"; f.purchase_cost = -1; }},
        {"invalid_method", [](FixedAssetFields& f) { f.asset_code = "A"; f.depreciation_method = "sum_of_years"; }},
    };
    for (auto& [code, fault] : faults) {
        FixedAssetFields bad = fields;
        fault(bad);
        try {
            add_fixed_asset(*db, bad);
            ADD_FAILURE() << code << " was accepted";
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), code);
        }
    }
    EXPECT_EQ(get_fixed_assets(*db, false).size(), 1u);
}

}  // namespace
