// The journal engine: normalisation, tolerance, numbering, running balances, transactions and audit.
#include <gtest/gtest.h>

#include "store/access/audit.hpp"
#include "store/accounting/journal.hpp"
#include "store/core/errors.hpp"
#include "store/core/transaction.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"
#include "tests/support/refusals.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;
using orvessa::testing::refusal_code;

namespace {

using JournalTest = AccountingTest;

// Posts entries through the engine and through the operation registry, then checks what reached
// the journal, the running balances and the audit log. An entry's lines are first normalised and
// filtered, then checked for balance and date, and the entry is numbered and written inside the
// caller's transaction if there is one. Refusals are compared by message through refusal, which
// gives an empty string when nothing is thrown, or by code through refusal_code. Numbers depend on
// the test clock, which stands at 2026-03-15 unless a test moves it.
std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const UserError& error) {
        return error.what();
    }
    return "";
}

// The first pair is what the caller passes for one line, the second what the stored line must
// hold.
struct NormalisationCase {
    double debit, credit;
    double stored_debit, stored_credit;
};

class NormalisationTest : public AccountingTest, public ::testing::WithParamInterface<NormalisationCase> {};

TEST_P(NormalisationTest, NegativeSideMovesAcrossAndAmountsKeepFourDecimals) {
    const NormalisationCase& c = GetParam();
    // The counter line carries the opposite net, so the entry balances whatever the case moves.
    double net = c.stored_debit - c.stored_credit;
    // For the case of debit -50, the stored credit is 50 and net is -50, so account 41 is debited
    // 50 and the entry balances. Without this the balance check would refuse the entry before its
    // lines could be read.
    PostedEntry posted = post({line("111", c.debit, c.credit), line("41", net < 0 ? -net : 0, net > 0 ? net : 0)});
    auto lines = lines_of(posted.id);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(std::get<1>(lines[0]), c.stored_debit);
    EXPECT_DOUBLE_EQ(std::get<2>(lines[0]), c.stored_credit);
    // The running balance of the account is debit minus credit. It is compared with a small margin
    // because the difference is worked out in floating point.
    EXPECT_NEAR(balance("111"), net, 1e-9);
}

// Debit -5 with credit 10 gives credit 15, as the negative side is added to the other. 12.34567 is
// rounded to 12.3457. A line with 30 and 10 keeps both sides and is not netted to 20.
INSTANTIATE_TEST_SUITE_P(Cases, NormalisationTest,
                         ::testing::Values(NormalisationCase{-50, 0, 0, 50}, NormalisationCase{0, -20, 20, 0},
                                           NormalisationCase{-5, 10, 0, 15}, NormalisationCase{12.34567, 0, 12.3457, 0},
                                           NormalisationCase{30, 10, 30, 10}));

TEST_F(JournalTest, BothSidesNegativeRefusesTheWholeEntry) {
    // The second line is empty and would be dropped; the first one alone refuses the entry.
    std::string message = refusal([&] { post({line("111", -1, -2), line("41", 0, 0)}); });
    EXPECT_EQ(message, "لا يمكن أن يكون طرفا القيد سالبين معاً في نفس السطر");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries").get<int>(), 0);
}

TEST_F(JournalTest, NearZeroAndAccountlessLinesAreDropped) {
    // Its account is left unset, so the line is dropped in spite of its amount of 5.
    JournalLine no_account;
    no_account.debit = 5;
    // Credit -0.0001 turns into debit 0.0001 and is still dropped, so the limit itself counts as
    // zero. With all three lines gone, the refusal speaks of missing lines and not of an
    // imbalance.
    std::string message = refusal([&] { post({line("111", 0.00009, 0), line("41", 0, -0.0001), no_account}); });
    EXPECT_EQ(message, "لا يمكن إنشاء قيد بدون بنود صالحة");
    // The tiny third line disappears without a refusal, and the other two still balance.
    PostedEntry posted = post({line("111", 10, 0), line("41", 0, 10), line("112", 0.00005, 0)});
    EXPECT_EQ(lines_of(posted.id).size(), 2u);
}

TEST_F(JournalTest, ToleranceIsOneTenThousandth) {
    // A difference of 0.0001 passes although it is not zero, while 0.001 below is ten times the
    // tolerance and is refused.
    PostedEntry posted = post({line("111", 100.0001, 0), line("41", 0, 100)});
    EXPECT_GT(posted.id, 0);
    std::string message = refusal([&] { post({line("111", 100.001, 0), line("41", 0, 100)}); });
    EXPECT_EQ(message, "قيد غير متوازن: المدين (100.001) لا يساوي الدائن (100.0)");
}

TEST_F(JournalTest, NumbersCountTheDayOfPostingNotTheEntryDate) {
    // Dated in February but posted on 15 March: the number carries the day of posting, so both
    // entries share one sequence.
    PostedEntry first = post({line("111", 1, 0), line("41", 0, 1)}, "2026-02-01");
    PostedEntry second = post({line("111", 1, 0), line("41", 0, 1)});
    EXPECT_EQ(first.number, "JE-20260315-0001");
    EXPECT_EQ(second.number, "JE-20260315-0002");
    EXPECT_EQ(generate_entry_number(*db), "JE-20260315-0003");
    // A new day starts again at 0001, whatever the last number of the day before was.
    test_clock->advance(std::chrono::hours(24));
    EXPECT_EQ(post({line("111", 1, 0), line("41", 0, 1)}).number, "JE-20260316-0001");
}

TEST_F(JournalTest, NumbersAreCountedInsideTheCallersTransaction) {
    // Both postings join this open transaction. The second must count the first before it is
    // committed, or the two would get the same number.
    WriteTransaction outer(*db);
    JournalEntryRequest request{"2026-03-15", "a", {line("111", 5, 0), line("41", 0, 5)}};
    EXPECT_EQ(create_journal_entry(*db, request).number, "JE-20260315-0001");
    EXPECT_EQ(create_journal_entry(*db, request).number, "JE-20260315-0002");
    outer.commit();
    EXPECT_DOUBLE_EQ(balance("111"), 10);
}

TEST_F(JournalTest, DeferredEntryAndItsAuditRecordRollBackWithTheCaller) {
    int64_t user = add_user("poster", "accountant");
    {
        WriteTransaction outer(*db);
        JournalEntryRequest request{"2026-03-15", "بيع", {line("111", 5, 0), line("41", 0, 5)}};
        request.user_id = user;
            create_journal_entry(*db, request);
        // The record already exists before any commit, so it is written within the caller's
        // transaction, and that is what lets it disappear with the entry.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE table_name = 'journal_entries'").get<int>(), 1);
    }  // left without commit
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries").get<int>(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE table_name = 'journal_entries'").get<int>(), 0);
    // The running balance is stored on the account and not summed when read, so it has to be
    // rolled back as well.
    EXPECT_DOUBLE_EQ(balance("111"), 0);
}

TEST_F(JournalTest, CommittedEntryWritesItsAuditRecord) {
    int64_t user = add_user("poster", "accountant");
    JournalEntryRequest request{"2026-03-15", "إيجار", {line("52", 70, 0), line("111", 0, 70)}};
    request.user_id = user;
    // There is no outer transaction here, so the engine has to complete the write by itself.
    PostedEntry posted = create_journal_entry(*db, request);
    Json audit = query("SELECT * FROM audit_logs WHERE table_name = 'journal_entries'")[0];
    EXPECT_EQ(audit["action"], "CREATE");
    EXPECT_EQ(audit["record_id"].get<int64_t>(), posted.id);
    EXPECT_EQ(audit["description"].get<std::string>(), "إنشاء قيد يدوي " + posted.number + ": إيجار");
    Json values = Json::parse(audit["new_values"].get<std::string>());
    EXPECT_EQ(values["number"], posted.number);
    // The total is the amount of one side, 70, and not the sum of both lines.
    EXPECT_DOUBLE_EQ(values["total"].get<double>(), 70);
}

TEST_F(JournalTest, OperationReturnsIdAndNumberAndReadersFindTheEntry) {
    // The debit arrives as the string "25" and each line leaves out its other side: numeric text
    // is accepted, and a missing side counts as zero.
    Json lines = Json::array({{{"account_id", account("111")}, {"debit", "25"}},
                              {{"account_id", account("41")}, {"credit", 25}, {"description", "بيع"}}});
    Json result = call("create_journal_entry", Json::array({"2026-03-10 09:30", "يدوي", lines}));
    int64_t id = result[0].get<int64_t>();
    EXPECT_EQ(result[1], "JE-20260315-0001");
    EXPECT_EQ(call("get_journal_entry_lines", Json::array({id})).size(), 2u);
    // The entry is dated 09:30 on the 10th, and a range that ends on the 10th still finds it: the
    // end date covers the whole day.
    EXPECT_EQ(call("get_all_journal_entries", Json::array({"2026-03-10", "2026-03-10"})).size(), 1u);
    EXPECT_EQ(call("get_all_journal_entries", Json::array({"2026-03-11"})).size(), 0u);
    // The report has one row for each journal line, so the single entry gives two.
    Json report = call("get_comprehensive_journal_report", Json::array({"2026-03-01", "2026-03-31"}));
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[1]["line_desc"], "بيع");
    EXPECT_EQ(report[0]["account_code"], "111");
    // Neither the posting nor the readers may leave a transaction open behind them.
    EXPECT_FALSE(conn().in_transaction());
}

// Skipping the fiscal check belongs to the engine's own postings: whoever calls through the registry, with
// whatever flag, posts only into an open period of an open year.
TEST_F(JournalTest, NoCallerSkipsTheFiscalCheckThroughTheRegistry) {
    // February is closed as a period while its year stays open, so a date there meets
    // period_closed and not fiscal_year_closed.
    conn().exec("INSERT INTO period_close_runs (period_start, period_end, status) VALUES ('2026-02-01', '2026-02-28', 'closed')");
    const Actor clerk = Actor::user(add_user("clerk", "accountant"), "clerk");
    const Actor boss = Actor::user(add_user("boss", "admin"), "boss");
    const Actor till = Actor::user(add_user("till", "cashier"), "till");
    // Each request carries the skip flag, so a registry that passed it on to the engine would
    // accept the closed dates.
    auto entry = [&](const std::string& date) {
        Json lines = Json::array({{{"account_id", account("111")}, {"debit", 10}}, {{"account_id", account("41")}, {"credit", 10}}});
        return Json{{"entry_date", date}, {"description", "تجاوز"}, {"lines", lines}, {"skip_fiscal_validation", true}};
    };
    struct Case {
        Actor actor;
        const char* date;
        const char* code;
    };
    // Accountant, administrator and local owner are held alike, so no role lifts the check. The
    // cashier's date is open, which leaves the missing permission as the reason.
    for (const Case& c : {Case{clerk, "2026-02-10", "period_closed"}, Case{clerk, "1999-01-01", "fiscal_year_closed"},
                          Case{clerk, "9999-12-31", "fiscal_year_closed"}, Case{boss, "2026-02-10", "period_closed"},
                          Case{Actor::local_owner(), "1999-01-01", "fiscal_year_closed"},
                          Case{till, "2026-03-10", "permission_denied"}}) {
        EXPECT_EQ(refusal_code([&] { db->call(c.actor, "create_journal_entry", Json::array(), entry(c.date)); }), c.code)
            << c.actor.username << " " << c.date;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries"), 0);
    EXPECT_DOUBLE_EQ(balance("111"), 0);
    // The same flag with an open date is accepted, which shows that the refusals above came from
    // the dates and not from the extra argument.
    EXPECT_TRUE(db->call(clerk, "create_journal_entry", Json::array(), entry("2026-03-10")).is_array());
    EXPECT_DOUBLE_EQ(balance("111"), 10);
}

TEST_F(JournalTest, BalancingAddsOneClosingLineOnTheFallback) {
    // Debits of 10 against credits of 7.5 leave 2.5, which is added as a credit on the fallback
    // account.
    auto lines = balance_journal_lines({line("111", 10, 0), line("41", 0, 7.5)}, account("41"), "closing");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_DOUBLE_EQ(lines[2].credit, 2.5);
    EXPECT_EQ(lines[2].description, "closing");
    // The gap of 0.00005 is within the journal's tolerance, so no closing line is added.
    lines = balance_journal_lines({line("111", 0, 10.00005), line("41", 10, 0)}, account("41"), "closing");
    EXPECT_EQ(lines.size(), 2u);
    // Without a fallback account the lines come back as they were, still unbalanced by 1; refusing
    // them is left to the posting.
    EXPECT_EQ(balance_journal_lines({line("111", 1, 0)}, std::nullopt, "x").size(), 1u);
}

}  // namespace
