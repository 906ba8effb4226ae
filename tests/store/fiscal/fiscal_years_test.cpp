// Fiscal years: the first year, the next year opening by itself within a year ahead, closed years, and
// closing a year by hand with its entry.
#include <gtest/gtest.h>

#include "store/accounting/statements.hpp"
#include "store/approvals/manager_approvals.hpp"
#include "store/core/errors.hpp"
#include "store/fiscal/fiscal_year_close.hpp"
#include "store/fiscal/fiscal_years.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"
#include "tests/store/cash/cash_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

using FiscalYearTest = AccountingTest;

TEST_F(FiscalYearTest, FirstStartOpensTheCurrentCalendarYear) {
    Json years = query("SELECT name, start_date, end_date, status FROM fiscal_years");
    ASSERT_EQ(years.size(), 1u);
    EXPECT_EQ(years[0]["name"], "السنة المالية 2026");
    EXPECT_EQ(years[0]["start_date"], "2026-01-01");
    EXPECT_EQ(years[0]["end_date"], "2026-12-31");
    EXPECT_EQ(years[0]["status"], "open");
}

TEST_F(FiscalYearTest, TheNextYearOpensByItselfWhenItsFirstEntryIsPosted) {
    test_clock->set(parse_utc("2027-01-01 08:00:00"));
    PostedEntry posted = post({line("111", 10, 0), line("41", 0, 10)}, "2027-01-01");
    EXPECT_EQ(posted.number, "JE-20270101-0001");
    EXPECT_EQ(scalar("SELECT status FROM fiscal_years WHERE name = 'السنة المالية 2027'").get<std::string>(), "open");
    db->initialize();  // a restart in the new year adds nothing more
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years").get<int>(), 2);
}

TEST_F(FiscalYearTest, RestartInANewYearOpensIt) {
    test_clock->set(parse_utc("2028-02-01 08:00:00"));
    db->initialize();
    EXPECT_TRUE(is_date_in_open_fiscal_year(*db, "2028-06-30 10:00"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years WHERE start_date = '2028-01-01'").get<int>(), 1);
}

TEST_F(FiscalYearTest, AClosedYearKeepsItsStatusAndRefusesPostings) {
    conn().exec("UPDATE fiscal_years SET status = 'closed'");
    try {
        post({line("111", 10, 0), line("41", 0, 10)}, "2026-03-01");
        FAIL() << "posted into a closed year";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "لا يمكن إنشاء قيد في تاريخ 2026-03-01 لأن السنة المالية مغلقة أو غير معرفة");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years").get<int>(), 1);
    JournalEntryRequest skip{"2026-03-01", "repair", {line("111", 1, 0), line("41", 0, 1)}};
    skip.skip_fiscal_validation = true;
    EXPECT_GT(create_journal_entry(*db, skip).id, 0);
}

TEST_F(FiscalYearTest, OnlyAWellFormedDateOpensAYearAndEmptyIsAccepted) {
    EXPECT_TRUE(is_date_in_open_fiscal_year(*db, ""));
    EXPECT_FALSE(is_date_in_open_fiscal_year(*db, "1/1/2030"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years").get<int>(), 1);
}

TEST_F(FiscalYearTest, AYearOverlappingACustomFiscalYearIsNotCreated) {
    conn().exec("INSERT INTO fiscal_years (name, start_date, end_date, status) "
                "VALUES ('FY', '2026-07-01', '2027-06-30', 'closed')");
    EXPECT_FALSE(is_date_in_open_fiscal_year(*db, "2027-03-01"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years").get<int>(), 2);
}

class FiscalYearAdminTest : public AccountingTest {
protected:
    void TearDown() override {
        if (db) orvessa::testing::expect_books_invariants(*db);
        AccountingTest::TearDown();
    }
    std::string approval() {
        int64_t clerk = add_user("clerk" + std::to_string(++users), "accountant");
        int64_t boss = add_user("boss" + std::to_string(users), "admin");
        std::string token = request_manager_approval(*db, "period_close", nullptr, clerk, 30);
        EXPECT_TRUE(approve_manager_request(*db, token, boss));
        return token;
    }
    int64_t current_year() { return scalar("SELECT id FROM fiscal_years WHERE start_date = '2026-01-01'").get<int64_t>(); }
    int users = 0;
};

struct DateCase {
    const char* date;
    bool postable;
    int years_after;  // fiscal years on file afterwards
};

class PostingDateTest : public FiscalYearAdminTest, public ::testing::WithParamInterface<DateCase> {};

// Today is 2026-03-15: a year opens by itself from this year to a year ahead, never further, never backwards.
TEST_P(PostingDateTest, AYearOpensByItselfOnlyWithinAYearAhead) {
    const DateCase& c = GetParam();
    bool posted = true;
    try {
        post({line("111", 1, 0), line("41", 0, 1)}, c.date);
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "fiscal_year_closed");
        posted = false;
    }
    EXPECT_EQ(posted, c.postable) << c.date;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years").get<int>(), c.years_after);
}

INSTANTIATE_TEST_SUITE_P(Dates, PostingDateTest,
                         ::testing::Values(DateCase{"2026-12-31", true, 1}, DateCase{"2027-01-02", true, 2},
                                           DateCase{"2027-03-16", true, 2}, DateCase{"2027-03-17", false, 1},
                                           DateCase{"2099-01-01", false, 1}, DateCase{"2025-12-31", false, 1}));

TEST_F(FiscalYearAdminTest, ClosingAYearZeroesItsResultIntoRetainedEarningsAndRefusesItsDates) {
    post({line("111", 1000, 0), line("41", 0, 1000)}, "2026-02-01");
    post({line("52", 300, 0), line("111", 0, 300)}, "2026-02-02");
    Json result = close_fiscal_year(*db, {current_year(), std::nullopt, approval()});
    EXPECT_DOUBLE_EQ(result["net_profit"].get<double>(), 700);
    auto closing = lines_of(result["journal_entry_id"].get<int64_t>());
    ASSERT_EQ(closing.size(), 3u);
    EXPECT_EQ(std::get<0>(closing[2]), "32");
    EXPECT_DOUBLE_EQ(std::get<2>(closing[2]), 700);
    EXPECT_DOUBLE_EQ(balance("41"), 0);
    EXPECT_DOUBLE_EQ(balance("52"), 0);
    // The closed year's income statement still shows its result; the closing entry only moved it to equity.
    Json income = get_income_statement(*db, "2026-01-01", "2026-12-31");
    EXPECT_DOUBLE_EQ(income["revenue"].get<double>(), 1000);
    EXPECT_DOUBLE_EQ(income["net_profit"].get<double>(), 700);
    Json sheet = get_balance_sheet(*db, "2026-12-31");
    EXPECT_DOUBLE_EQ(sheet["retained_earnings"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(sheet["total_equity"].get<double>(), 700);
    EXPECT_DOUBLE_EQ(sheet["difference"].get<double>(), 0);
    EXPECT_EQ(scalar("SELECT entry_date FROM journal_entries WHERE id = ?", Json::array({result["journal_entry_id"]})),
              "2026-12-31");
    EXPECT_EQ(scalar("SELECT status FROM fiscal_years WHERE id = ?", Json::array({current_year()})), "closed");
    EXPECT_THROW(post({line("111", 1, 0), line("41", 0, 1)}, "2026-05-01"), UserError);
    // A closed year is never opened again by itself; the next one still is.
    EXPECT_FALSE(may_post_on(*db, "2026-05-01"));
    EXPECT_TRUE(may_post_on(*db, "2027-01-05"));
    EXPECT_THROW(close_fiscal_year(*db, {current_year(), std::nullopt, approval()}), UserError);
}

TEST_F(FiscalYearAdminTest, ClosingNeedsTheApproval) {
    EXPECT_THROW(close_fiscal_year(*db, {current_year(), std::nullopt, std::nullopt}), UserError);
    EXPECT_EQ(scalar("SELECT status FROM fiscal_years").get<std::string>(), "open");
}

TEST_F(FiscalYearAdminTest, AddedYearsMayNotOverlap) {
    EXPECT_GT(add_fiscal_year(*db, "FY 2025", "2025-01-01", "2025-12-31"), 0);
    EXPECT_TRUE(may_post_on(*db, "2025-06-01"));
    for (auto [start, end] : {std::pair{"2025-06-01", "2026-05-31"}, std::pair{"2024-12-01", "2024-11-30"},
                              std::pair{"2024-02-30", "2024-12-31"}})
        EXPECT_THROW(add_fiscal_year(*db, "x", start, end), UserError) << start;
    EXPECT_EQ(get_fiscal_years(*db).size(), 2u);
}

}  // namespace
