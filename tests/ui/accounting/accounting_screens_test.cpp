// The statement screens (period filters, what they show, exports to PDF and Excel) and the manual journal
// entry screen, in the real window offscreen.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/accounting/accounting_screens.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

class AccountingScreensTest : public BackofficeTest {
protected:
    void SetUp() override {
        BackofficeTest::SetUp();
        as_role("admin");
        // Capital, a sale and an expense in January; a later sale in March outside the period looked at.
        post("2026-01-02", "111", "31", 500);
        post("2026-01-10", "111", "41", 1000);
        post("2026-01-20", "52", "111", 600);
        post("2026-03-01", "111", "41", 70);
    }
    void post(const std::string& date, const std::string& debit, const std::string& credit, double amount) {
        auto id = [&](const std::string& code) { return call("get_account_id_by_code", Json::array({code})); };
        call("create_journal_entry", Json::array({date, "قيد", Json::array({{{"account_id", id(debit)}, {"debit", amount}},
                                                                             {{"account_id", id(credit)}, {"credit", amount}}})}));
    }
    ui::BackofficeScreen* open_period(const std::string& section, const char* from, const char* to) {
        ui::BackofficeScreen* screen = open_section(section);
        EXPECT_NE(screen, nullptr);
        in<QDateEdit>(screen, "report_from")->setDate(QDate::fromString(from, "yyyy-MM-dd"));
        in<QDateEdit>(screen, "report_to")->setDate(QDate::fromString(to, "yyyy-MM-dd"));
        QTest::mouseClick(in<QPushButton>(screen, "report_refresh"), Qt::LeftButton);
        settle(screen);
        return screen;
    }
    static QString cell(QTableWidget* table, int row, int column) {
        auto* item = table->item(row, column);
        return item ? item->text() : QString();
    }
    // The row whose first or second cell is `label`.
    static int row_of(QTableWidget* table, const QString& label) {
        for (int row = 0; row < table->rowCount(); ++row)
            if (cell(table, row, 0) == label || cell(table, row, 1) == label) return row;
        return -1;
    }
};

TEST_F(AccountingScreensTest, TrialBalanceOfThePeriodHidesIdleAccountsAndBalances) {
    QTableWidget* table = in<QTableWidget>(open_period("trial_balance", "2026-01-01", "2026-01-31"), "report_table");
    int cash = row_of(table, "111");
    ASSERT_GE(cash, 0);
    EXPECT_EQ(cell(table, cash, 2), "900.00");
    EXPECT_EQ(cell(table, row_of(table, "41"), 3), "1,000.00");  // the March sale is outside the period
    EXPECT_EQ(row_of(table, "53"), -1);
    int total = table->rowCount() - 1;
    EXPECT_EQ(cell(table, total, 2), cell(table, total, 3));
    EXPECT_EQ(cell(table, total, 4), "0.00");
}

TEST_F(AccountingScreensTest, IncomeStatementAndBalanceSheetOfThePeriod) {
    QTableWidget* income = in<QTableWidget>(open_period("income_statement", "2026-01-01", "2026-01-31"), "report_table");
    ASSERT_EQ(income->rowCount(), 5);
    EXPECT_EQ(cell(income, 0, 1), "1,000.00");
    EXPECT_EQ(cell(income, 3, 1), "-600.00");
    EXPECT_EQ(cell(income, 4, 1), "400.00");

    ui::BackofficeScreen* sheet = open_period("balance_sheet", "2026-01-01", "2026-01-31");
    QTableWidget* assets = in<QTableWidget>(sheet, "report_table");
    QTableWidget* claims = in<QTableWidget>(sheet, "report_claims_table");
    EXPECT_EQ(cell(assets, assets->rowCount() - 1, 1), "900.00");
    EXPECT_EQ(cell(claims, claims->rowCount() - 1, 1), "900.00");
    EXPECT_EQ(cell(claims, claims->rowCount() - 2, 1), "400.00");  // retained earnings
}

TEST_F(AccountingScreensTest, GeneralLedgerOfTheChosenAccountWithARunningBalance) {
    ui::BackofficeScreen* screen = open_period("general_ledger", "2026-01-01", "2026-12-31");
    auto* accounts = in<QComboBox>(screen, "report_account");
    int cash = accounts->findText("111", Qt::MatchStartsWith);
    ASSERT_GT(cash, 0);
    accounts->setCurrentIndex(cash);
    QTest::mouseClick(in<QPushButton>(screen, "report_refresh"), Qt::LeftButton);
    settle(screen);
    QTableWidget* table = in<QTableWidget>(screen, "report_table");
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(cell(table, 0, 0), "2026-01-02");
    EXPECT_EQ(cell(table, 2, 5), "900.00");
    EXPECT_EQ(cell(table, 3, 5), "970.00");
}

TEST_F(AccountingScreensTest, EveryStatementExportsToPdfAndExcel) {
    for (const char* section : {"trial_balance", "income_statement", "balance_sheet", "general_ledger"}) {
        ui::BackofficeScreen* screen = open_period(section, "2026-01-01", "2026-01-31");
        if (auto* accounts = screen->findChild<QComboBox*>("report_account")) {  // the ledger of the cash account
            accounts->setCurrentIndex(accounts->findText("111", Qt::MatchStartsWith));
            QTest::mouseClick(in<QPushButton>(screen, "report_refresh"), Qt::LeftButton);
            settle(screen);
        }
        screen->setProperty("quiet_export", true);
        QString proposed;
        ui::set_report_path_chooser(screen, [&](const QString& name) {
            proposed = name;
            return ui::qs((temp.path() / ui::utf8(name)).string());
        });
        for (const char* button : {"report_export_pdf", "report_export_excel"}) {
            QTest::mouseClick(in<QPushButton>(screen, button), Qt::LeftButton);
            settle(screen);
            std::filesystem::path file = ui::utf8(screen->property("last_export").toString());
            ASSERT_FALSE(file.empty()) << section << " " << button;
            EXPECT_GT(std::filesystem::file_size(file), 500u) << file;
            EXPECT_TRUE(proposed.endsWith(std::string(button).ends_with("pdf") ? ".pdf" : ".xlsx")) << ui::utf8(proposed);
        }
        EXPECT_TRUE(proposed.startsWith(section == std::string("trial_balance") ? "Trial Balance_" : "")) << ui::utf8(proposed);
    }
    // A cancelled dialog writes nothing.
    ui::BackofficeScreen* screen = open_section("trial_balance");
    screen->setProperty("last_export", "unchanged");
    ui::set_report_path_chooser(screen, [](const QString&) { return QString(); });
    QTest::mouseClick(in<QPushButton>(screen, "report_export_pdf"), Qt::LeftButton);
    settle(screen);
    EXPECT_EQ(screen->property("last_export").toString(), "unchanged");
}

class JournalScreenTest : public AccountingScreensTest {
protected:
    void SetUp() override {
        AccountingScreensTest::SetUp();
        screen = open_section("journal");
        ASSERT_NE(screen, nullptr);
    }
    QLineEdit* line_field(const char* name, int index) { return screen->findChildren<QLineEdit*>(name).at(index); }
    void choose_account(int index, const char* typed) {
        QLineEdit* account = line_field("journal_line_account", index);
        account->clear();
        account->setFocus();
        QTest::keyClicks(account, typed);
        QTest::keyClick(account, Qt::Key_Return);
    }
    int64_t entries() { return count("SELECT COUNT(*) FROM journal_entries"); }
    ui::BackofficeScreen* screen = nullptr;
};

TEST_F(JournalScreenTest, SavesABalancedEntryAndRefusesWhatCannotBePosted) {
    struct Attempt {
        const char* description;
        const char* debit;
        const char* credit;
        bool saved;
    };
    const Attempt attempts[] = {
        {"", "10", "10", false},          // no description
        {"تحويل", "10", "9", false},      // unbalanced on screen
        {"تحويل", "10", "9.995", false},  // passes the screen, refused by the journal engine
        {"تحويل", "abc", "10", false},    // not a number
        {"تحويل", "25", "25", true},
    };
    for (const Attempt& attempt : attempts) {
        int64_t before = entries();
        line_field("journal_description", 0)->setText(ui::qs(attempt.description));
        choose_account(0, "111");
        choose_account(1, "112");
        line_field("journal_line_debit", 0)->setText(attempt.debit);
        line_field("journal_line_credit", 1)->setText(attempt.credit);
        QTest::mouseClick(in<QPushButton>(screen, "journal_save"), Qt::LeftButton);
        settle(screen);
        EXPECT_EQ(entries() - before, attempt.saved ? 1 : 0) << attempt.description << " " << attempt.credit;
    }
    Json last = query("SELECT a.code, l.debit, l.credit FROM journal_entry_lines l JOIN accounts a ON a.id = l.account_id "
                      "WHERE l.entry_id = (SELECT MAX(id) FROM journal_entries) ORDER BY l.id");
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0]["code"], "111");
    EXPECT_EQ(last[1]["code"], "112");
    EXPECT_TRUE(line_field("journal_description", 0)->text().isEmpty());
    EXPECT_EQ(in<QTableWidget>(screen, "journal_recent")->rowCount(), 5);
}

}  // namespace
