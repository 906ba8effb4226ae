// Chart of accounts and mappings: the first-start chart, the top-up, lookups, edits and branches.
#include <gtest/gtest.h>

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/accounts.hpp"
#include "store/core/errors.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

// Checks how the chart of accounts and the operation-to-account mappings are seeded, repaired at a
// restart, looked up and edited. mapped_code follows a mapping key to its account's code, so
// expectations do not depend on row ids. restart closes the store and initializes it again, which
// runs the seeding over whatever the test left in the tables. ChartSeedTest empties both tables
// and seeds once, so its tests see the first step before the top-up.
class ChartTest : public AccountingTest {
protected:
    std::string mapped_code(const std::string& key) {
        return scalar("SELECT a.code FROM account_mapping m JOIN accounts a ON a.id = m.account_id "
                      "WHERE m.operation_key = ?",
                      Json::array({key}))
            .get<std::string>();
    }
    void restart() {
        db->close_connection();
        db->initialize();
    }
};

// The start tops a new file up at once; these two tests take the seed's two steps one at a time.
class ChartSeedTest : public ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        conn().exec("PRAGMA foreign_keys=OFF; DELETE FROM account_mapping; DELETE FROM accounts; PRAGMA foreign_keys=ON");
        seed_default_accounts(*db);
    }
};

TEST_F(ChartSeedTest, EmptyChartReceivesTheTwentyAccountsWithTheirLevelsAndSixteenMappings) {
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts").get<int>(), 20);
    // The left join keeps the top accounts, which have no parent. Their parent column is null,
    // hence the length check before it is read as a string.
    Json levels = query("SELECT a.code, a.level, p.code AS parent FROM accounts a LEFT JOIN accounts p ON p.id = a.parent_id");
    for (const Json& row : levels) {
        std::string code = row["code"].get<std::string>();
        // In the first twenty accounts the depth equals the number of digits: 1 is level 1, 11
        // level 2 and 111 level 3, and cutting the last digit gives the parent's code.
        EXPECT_EQ(row["level"].get<int>(), static_cast<int>(code.size())) << code;
        if (code.size() > 1) {
            EXPECT_EQ(row["parent"].get<std::string>(), code.substr(0, code.size() - 1));
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM account_mapping").get<int>(), 16);
    EXPECT_EQ(mapped_code("production_wip"), "114");
    // These are first-step targets; the next seed moves this key from 111 to 214 and
    // production_wip from 114 to 117.
    EXPECT_EQ(mapped_code("production_labor_absorption"), "111");
    EXPECT_TRUE(scalar("SELECT account_id FROM account_mapping WHERE operation_key = 'production_waste_expense'").is_null());
    EXPECT_EQ(scalar("SELECT name FROM accounts WHERE code = '52'").get<std::string>(), "مصروفات تشغيلية");
}

TEST_F(ChartSeedTest, NextSeedTopsUpAccountsAndMovesProductionKeys) {
    // The second seed finds a chart that is no longer empty, adds the six missing accounts (20 + 6
    // = 26) and moves the production keys to the new ones.
    seed_default_accounts(*db);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts").get<int>(), 26);
    EXPECT_EQ(mapped_code("production_raw_material_inventory"), "116");
    EXPECT_EQ(mapped_code("production_wip"), "117");
    EXPECT_EQ(mapped_code("production_finished_goods_inventory"), "118");
    EXPECT_EQ(mapped_code("production_labor_absorption"), "214");
    EXPECT_EQ(mapped_code("production_overhead_absorption"), "215");
    EXPECT_EQ(mapped_code("production_waste_expense"), "52");
    EXPECT_EQ(scalar("SELECT name FROM accounts WHERE code = '52'").get<std::string>(), "مصروفات تشغيلية");
    // The rule that level equals code length ends with the first twenty: this code has four digits
    // but sits at level 3.
    EXPECT_EQ(scalar("SELECT level FROM accounts WHERE code = '3199'").get<int>(), 3);
    restart();  // a complete chart is left as it is
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts").get<int>(), 26);
}

TEST_F(ChartTest, AnAdministratorsMappingSurvivesRestartsButAVanishedTargetIsRestored) {
    set_mapping_account(*db, "pos_sales", account("52"));
    set_mapping_account(*db, "pos_card", account("112"));
    // The top-up moves this key off 114, its first target. Pointing it at 111 shows that a
    // different choice is left alone.
    set_mapping_account(*db, "production_wip", account("111"));  // chosen by hand: not the first-start target
    restart();
    EXPECT_EQ(mapped_code("pos_sales"), "52");
    EXPECT_EQ(mapped_code("pos_card"), "112");
    EXPECT_EQ(mapped_code("production_wip"), "111");

    int64_t temporary = add_account(*db, {"119", "مؤقت", "asset", std::nullopt, 0, std::nullopt});
    set_mapping_account(*db, "pos_cash", temporary);
    // With enforcement on, the delete could be refused or could change the mapping. Switched off,
    // it leaves pos_cash pointing at an id that no longer exists, the state the restart has to
    // repair.
    conn().exec("PRAGMA foreign_keys=OFF");
    conn().execute("DELETE FROM accounts WHERE id = ?", Json::array({temporary}));
    conn().exec("PRAGMA foreign_keys=ON");
    restart();
    // The dangling key goes back to its default account, unlike the three valid choices above,
    // which were kept.
    EXPECT_EQ(mapped_code("pos_cash"), "111");
}

TEST_F(ChartTest, ImportedChartWithoutSalesAccountLeavesTheKeyAlone) {
    conn().exec("PRAGMA foreign_keys=OFF");
    // With all mappings gone, the restart has to fill them again, but account 41 is missing too.
    // The keys are handled one by one: pos_cash finds 111 and is restored, while pos_sales has no
    // account to take and stays unset.
    conn().exec("DELETE FROM account_mapping; DELETE FROM accounts WHERE code = '41'");
    conn().exec("PRAGMA foreign_keys=ON");
    restart();
    EXPECT_FALSE(get_mapping_account_id(*db, "pos_sales").has_value());
    EXPECT_EQ(mapped_code("pos_cash"), "111");
}

TEST_F(ChartTest, LevelIsFixedAtCreation) {
    int64_t child = add_account(*db, {"1111", "درج", "asset", account("111"), 0, std::nullopt});
    EXPECT_EQ(get_account_by_id(*db, child)->at("level").get<int>(), 4);
    // Moving the child under account 1 changes parent_id, but the level stays at 4; worked out
    // again from the new parent it would be 2. Code that reads level must not take it for the
    // current depth.
    update_account(*db, child, {"1111", "درج", "asset", account("1"), 0, std::nullopt});
    Json row = *get_account_by_id(*db, child);
    EXPECT_EQ(row["level"].get<int>(), 4);
    EXPECT_EQ(row["parent_id"].get<int64_t>(), account("1"));
}

TEST_F(ChartTest, OpeningBalanceStartsTheRunningBalance) {
    int64_t id = add_account(*db, {"54", "إيجار", "expense", account("5"), 250, std::nullopt});
    EXPECT_DOUBLE_EQ(get_account_by_id(*db, id)->at("current_balance").get<double>(), 250);
    // The repeated code is stopped by the database, so the caller sees a DatabaseError and not a
    // UserError.
    EXPECT_THROW(add_account(*db, {"54", "مكرر", "expense", std::nullopt, 0, std::nullopt}), DatabaseError);
}

TEST_F(ChartTest, CodeLookupsTrimOnlyWhereTheyShould) {
    ASSERT_TRUE(get_account_by_code(*db, "  111 ").has_value());
    EXPECT_EQ(get_account_by_code(*db, "  111 ")->at("code").get<std::string>(), "111");
    EXPECT_FALSE(get_account_by_code(*db, "   ").has_value());
    // The id lookup compares the code exactly, while get_account_by_code above trims first.
    // Callers holding typed input have to trim before using this one.
    EXPECT_FALSE(get_account_id_by_code(*db, " 111 ").has_value());
}

TEST_F(ChartTest, GeneratedBranchCodesCountTheAccountsBranches) {
    int64_t cash = account("111");
    for (const char* name : {"a", "b", "c"}) add_account_branch(*db, cash, name, std::nullopt, 0, std::nullopt, true);
    // A blank code counts as no code, so one is generated: three branches exist already, and the
    // fourth becomes B04.
    int64_t fourth = add_account_branch(*db, cash, "d", std::string(" "), 10, std::nullopt, false);
    Json row = query("SELECT * FROM account_branches WHERE id = ?", Json::array({fourth}))[0];
    EXPECT_EQ(row["branch_code"].get<std::string>(), "B04");
    EXPECT_DOUBLE_EQ(row["current_balance"].get<double>(), 10);
    // The last argument of the fourth call was false, which keeps that branch out of the filtered
    // list but not out of the full one.
    EXPECT_EQ(get_account_branches(*db, cash, true).size(), 3u);
    EXPECT_EQ(get_account_branches(*db, std::nullopt, false).size(), 4u);

    int64_t bank = account("112");
    add_account_branch(*db, bank, "hand", std::string("B02"), 0, std::nullopt, true);
    // Generated codes come from a count, not from the highest code in use. The bank has one
    // branch, so the next code is B02, which was already given by hand, and the insert fails
    // instead of skipping ahead.
    EXPECT_THROW(add_account_branch(*db, bank, "next", std::nullopt, 0, std::nullopt, true), DatabaseError);
}

struct TypeCase {
    const char* given;
    const char* stored;  // nullptr: refused
};

class AccountTypeTest : public AccountingTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(AccountTypeTest, TypeIsTrimmedAndLowerCasedOrRefused) {
    // The arguments are padded on purpose: code and name must be stored trimmed, and notes holding
    // nothing but blanks must become null.
    Json args = {{"code", " 119 "}, {"name", " ودائع "}, {"account_type", GetParam().given}, {"notes", "  "}};
    if (!GetParam().stored) {
        try {
            call("add_or_update_account_by_code", Json::array(), args);
            FAIL() << "accepted";
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), "Invalid account type");
        }
        // A refused type created no account, so the checks below do not apply to it.
        return;
    }
    Json result = call("add_or_update_account_by_code", Json::array(), args);
    EXPECT_EQ(result["action"], "created");
    Json row = *get_account_by_code(*db, "119");
    EXPECT_EQ(row["account_type"].get<std::string>(), GetParam().stored);
    EXPECT_EQ(row["name"].get<std::string>(), "ودائع");
    EXPECT_TRUE(row["notes"].is_null());
    // The same padded arguments now find the row through the trimmed code 119 and update it, where
    // an exact comparison would have tried to create it again.
    EXPECT_EQ(call("add_or_update_account_by_code", Json::array(), args)["action"], "updated");
}

INSTANTIATE_TEST_SUITE_P(Types, AccountTypeTest,
                         ::testing::Values(TypeCase{"ASSET ", "asset"}, TypeCase{"Expense", "expense"},
                                           TypeCase{"income", nullptr}, TypeCase{"", nullptr}));

TEST_F(ChartTest, EmptyCodeOrNameIsRefusedBeforeWriting) {
    // The count is compared afterwards because a refusal that came after the insert would throw
    // just the same.
    Json before = scalar("SELECT COUNT(*) FROM accounts");
    EXPECT_THROW(call("add_or_update_account_by_code", Json::array({" ", "x", "asset"})), UserError);
    EXPECT_THROW(call("add_or_update_account_by_code", Json::array({"9", "  ", "asset"})), UserError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts"), before);
}

TEST_F(ChartTest, MappingListingNamesTheAccounts) {
    // The keys are asked for as tax, then cash, but come back with pos_cash first, so callers must
    // not match rows to keys by position.
    Json rows = call("get_account_mappings", Json::array({Json::array({"pos_tax", "pos_cash"})}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["operation_key"], "pos_cash");
    EXPECT_EQ(rows[0]["account_code"], "111");
    EXPECT_EQ(rows[1]["account_name"], "ضريبة القيمة المضافة المستحقة");
    // Account id 0 clears the mapping, and the padded key is trimmed: the lookup with the plain
    // key then finds nothing.
    EXPECT_TRUE(call("set_mapping_account", Json::array({" pos_card ", 0})).get<bool>());
    EXPECT_TRUE(call("get_mapping_account_id", Json::array({"pos_card"})).is_null());
}

}  // namespace
