// Fiscal years: the first year, the next calendar year opening by itself, and closed years.
#include <gtest/gtest.h>

#include "store/accounting/fiscal_years.hpp"
#include "store/core/errors.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

using FiscalYearTest = AccountingTest;

// Checks how fiscal years come into being and which dates can be posted to. Starting the store and
// posting an entry can each open the calendar year of the moment, whereas asking about a date
// leaves the table as it was. Tests cross a year end by moving test_clock, then post or initialize
// again and look at the rows of fiscal_years.
TEST_F(FiscalYearTest, FirstStartOpensTheCurrentCalendarYear) {
    Json years = query("SELECT name, start_date, end_date, status FROM fiscal_years");
    ASSERT_EQ(years.size(), 1u);
    EXPECT_EQ(years[0]["name"], "السنة المالية 2026");
    EXPECT_EQ(years[0]["start_date"], "2026-01-01");
    EXPECT_EQ(years[0]["end_date"], "2026-12-31");
    EXPECT_EQ(years[0]["status"], "open");
}

TEST_F(FiscalYearTest, TheNextYearOpensByItselfWhenItsFirstEntryIsPosted) {
    // The clock has to move along with the entry date, because the number JE-20270101-0001 takes
    // its day from the clock.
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
    // The year was opened by the restart, not by this question. A time of day after the date is
    // accepted.
    EXPECT_TRUE(is_date_in_open_fiscal_year(*db, "2028-06-30 10:00"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years WHERE start_date = '2028-01-01'").get<int>(), 1);
}

TEST_F(FiscalYearTest, AClosedYearKeepsItsStatusAndRefusesPostings) {
    conn().exec("UPDATE fiscal_years SET status = 'closed'");
    try {
        // The row for 2026 still exists and covers this date, so it is the closed status that
        // refuses the posting.
        post({line("111", 10, 0), line("41", 0, 10)}, "2026-03-01");
        FAIL() << "posted into a closed year";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "لا يمكن إنشاء قيد في تاريخ 2026-03-01 لأن السنة المالية مغلقة أو غير معرفة");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years").get<int>(), 1);
    JournalEntryRequest skip{"2026-03-01", "repair", {line("111", 1, 0), line("41", 0, 1)}};
    // Set directly on the request, the flag lets an entry into the closed year. A call through the
    // registry cannot use it this way.
    skip.skip_fiscal_validation = true;
    EXPECT_GT(create_journal_entry(*db, skip).id, 0);
}

TEST_F(FiscalYearTest, OnlyAWellFormedDateOpensAYearAndEmptyIsAccepted) {
    // An empty date passes this check, although the create_journal_entry operation refuses one as
    // invalid_date.
    EXPECT_TRUE(is_date_in_open_fiscal_year(*db, ""));
    EXPECT_FALSE(is_date_in_open_fiscal_year(*db, "1/1/2030"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years").get<int>(), 1);
}

TEST_F(FiscalYearTest, AYearOverlappingACustomFiscalYearIsNotCreated) {
    conn().exec("INSERT INTO fiscal_years (name, start_date, end_date, status) "
                "VALUES ('FY', '2026-07-01', '2027-06-30', 'closed')");
    // The date lies inside the custom year, which runs to 2027-06-30 but is closed. The count
    // stays at two: the first-start year and this one.
    EXPECT_FALSE(is_date_in_open_fiscal_year(*db, "2027-03-01"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years").get<int>(), 2);
}

}  // namespace
