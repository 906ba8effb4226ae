// Period close: the checklist, the approval it needs, the lock a closed period puts on postings.
#include <gtest/gtest.h>

#include "store/approvals/manager_approvals.hpp"
#include "store/fiscal/period_close.hpp"
#include "store/core/errors.hpp"
#include "store/parties/party_ledger.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"
#include "tests/store/cash/cash_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

class PeriodCloseTest : public AccountingTest {
protected:
    void SetUp() override {
        AccountingTest::SetUp();
        clerk = add_user("clerk", "accountant");
        boss = add_user("boss", "admin");
    }
    void TearDown() override {
        if (db) orvessa::testing::expect_books_invariants(*db);
        AccountingTest::TearDown();
    }
    std::string approval() {
        std::string token = request_manager_approval(*db, "period_close", {{"note", "إقفال"}}, clerk, 30);
        EXPECT_TRUE(approve_manager_request(*db, token, boss));
        return token;
    }
    Json close(const std::string& start, const std::string& end, bool force = false) {
        return execute_period_close(*db, {start, end, clerk, force, std::nullopt, approval()});
    }
    int64_t clerk = 0;
    int64_t boss = 0;
};

TEST_F(PeriodCloseTest, ACleanPeriodClosesAndRefusesPostingsWhileTheNextPeriodStaysOpen) {
    post({line("111", 100, 0), line("41", 0, 100)}, "2026-02-10");
    Json result = close("2026-02-01", "2026-02-28");
    EXPECT_EQ(result["closed"], true);
    EXPECT_EQ(result["status"], "closed");
    EXPECT_EQ(result["checklist"]["items"].size(), 7u);
    EXPECT_EQ(result["checklist"]["items"][0]["code"], "journals_balanced");
    try {
        post({line("111", 5, 0), line("41", 0, 5)}, "2026-02-28 18:00");
        FAIL() << "posted into a closed period";
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "period_closed");
    }
    EXPECT_GT(post({line("111", 5, 0), line("41", 0, 5)}, "2026-03-01").id, 0);
    Json runs = get_period_close_runs(*db, 50);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NE(runs[0]["snapshot_json"].get<std::string>().find("equation_gap"), std::string::npos);
    EXPECT_EQ(runs[0]["closed_by"].get<int64_t>(), clerk);
}

TEST_F(PeriodCloseTest, AReceivablesGapFailsTheChecklistAndOnlyAForcedCloseIsRecorded) {
    // A debt carried in from before the books: on the customer's ledger, not in the journal.
    conn().execute("INSERT INTO customers (name) VALUES ('c')", Json::array());
    PartyTransaction opening;
    opening.party_id = conn().last_insert_rowid();
    opening.transaction_type = "opening_balance";
    opening.amount = 1.5;
    add_customer_transaction(*db, opening);
    Json refused = close("2026-01-01", "2026-01-31");
    EXPECT_EQ(refused["closed"], false);
    EXPECT_EQ(refused["message"], "Checklist failed");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM period_close_runs").get<int>(), 0);
    Json forced = close("2026-01-01", "2026-01-31", true);
    EXPECT_EQ(forced["closed"], false);
    EXPECT_EQ(forced["status"], "validated");
    bool gap_failed = false;
    for (const Json& item : forced["checklist"]["items"])
        if (item["code"] == "control_receivables_gap") gap_failed = item["ok"] == false && item["value"] == 1.5;
    EXPECT_TRUE(gap_failed);
    // A forced close records the books; it does not lock them.
    EXPECT_GT(post({line("113", 1.5, 0), line("41", 0, 1.5)}, "2026-01-20").id, 0);
}

TEST_F(PeriodCloseTest, TheCloseNeedsAnApprovalAndSpendsIt) {
    try {
        execute_period_close(*db, {"2026-02-01", "2026-02-28", clerk, false, std::nullopt, std::nullopt});
        FAIL() << "closed without an approval";
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "approval_required");
    }
    std::string token = approval();
    execute_period_close(*db, {"2026-02-01", "2026-02-28", clerk, false, std::nullopt, token});
    EXPECT_THROW(execute_period_close(*db, {"2026-03-01", "2026-03-31", clerk, false, std::nullopt, token}), UserError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM period_close_runs").get<int>(), 1);
}

TEST_F(PeriodCloseTest, BadPeriodsAreRefused) {
    for (auto [start, end] : {std::pair{"2026-02-30", "2026-03-01"}, std::pair{"2026-03-31", "2026-03-01"}})
        EXPECT_THROW(build_period_close_checklist(*db, start, end), UserError) << start << " .. " << end;
}

}  // namespace
