// The checks portfolio on a real store: the list by type and status, clearing and returning from the table,
// the manual check form with its refusals, and the form's rules on their own.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "tests/ui/ui_fixture.hpp"
#include "ui/checks/checks_view.hpp"
#include "ui/checks/manual_check.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Tests start signed in as admin on the checks screen, with two incoming checks and one outgoing
// check on file. The helpers read the table as it stands at the call, so a test calls settle()
// after any click that reloads it.
class ChecksViewTest : public ShellTest {
protected:
    // The checks are added before the window opens and the screen is entered, so its first load
    // already finds them. The founder message is dismissed if it is there, before moving to the
    // checks section.
    void SetUp() override {
        ShellTest::SetUp();
        finish_first_run();
        add_check("incoming", "IN-1", 250, "2026-04-01", "سامي");
        add_check("incoming", "IN-2", 90, "2026-03-20", "");
        add_check("outgoing", "OUT-1", 400, "2026-05-01", "مورد الشاي");
        open_window();
        login("admin", "s3cret-Admin");
        if (auto* dialog = window->findChild<QDialog*>("founder_message")) dialog->reject();
        context.main_layout->navigate_to("checks");
        settle();
    }
    // The type decides which key carries the party: "incoming" fills drawer_name, anything else
    // fills payee_name. An empty party is passed on as an empty string, which the table shows as
    // "-".
    void add_check(const char* type, const char* number, double amount, const char* due, const char* party) {
        Json data = {{"check_number", number}, {"bank_name", "بنك فلسطين"}, {"branch_name", "رام الله"},
                     {"amount", amount},       {"due_date", due},          {"type", type}};
        data[std::string(type) == "incoming" ? "drawer_name" : "payee_name"] = party;
        call("add_check", Json::array({data}));
    }
    // The second round also waits for work that the results of the first one set going, such as a
    // reload after a posting.
    static void settle() {
        ui::finish_background_work();
        ui::finish_background_work();
    }
    QTableWidget* table() { return find<QTableWidget>("checks_table"); }
    // Reads item texts from top to bottom, so the result also shows the sort order. It suits the
    // text columns; status and actions sit in columns 5 and 6 as cell widgets.
    std::vector<QString> column(int index) {
        std::vector<QString> out;
        for (int row = 0; row < table()->rowCount(); ++row) out.push_back(table()->item(row, index)->text());
        return out;
    }
    // The action button `name` of the row showing check `number`.
    QPushButton* action(const QString& number, const char* name) {
        // Column 0 holds the check number and column 6 the buttons. Null comes back both when no
        // row has the number and when the row lacks that button, so a test expecting null should
        // also check that the row is there.
        for (int row = 0; row < table()->rowCount(); ++row)
            if (table()->item(row, 0)->text() == number)
                if (QWidget* cell = table()->cellWidget(row, 6)) return cell->findChild<QPushButton*>(name);
        return nullptr;
    }
    // Asks the store rather than the table, so a status is confirmed even after the filter has
    // taken the check out of the list.
    std::string status(const char* number) {
        return scalar("SELECT status FROM checks WHERE check_number = ?", Json::array({number})).get<std::string>();
    }
    QString message() { return find<QLabel>("checks_message")->text(); }
};

TEST_F(ChecksViewTest, PendingIncomingChecksShowFirstByDueDateThenTheFiltersSwitch) {
    EXPECT_TRUE(find<ui::Screen>("checks_view")->isRightToLeft());
    // IN-2 was added second but is due on 20 March, before IN-1 on 1 April, so the order comes
    // from the due date and not from insertion.
    EXPECT_EQ(column(0), (std::vector<QString>{"IN-2", "IN-1"}));
    EXPECT_EQ(column(1)[0], "بنك فلسطين - رام الله");
    EXPECT_EQ(column(2)[1], "250.00");
    EXPECT_EQ(column(4), (std::vector<QString>{"-", "سامي"}));
    EXPECT_NE(action("IN-1", "check_clear"), nullptr);

    find<QPushButton>("checks_outgoing")->click();
    settle();
    EXPECT_EQ(column(0), (std::vector<QString>{"OUT-1"}));
    EXPECT_EQ(column(4), (std::vector<QString>{"مورد الشاي"}));

    // OUT-1 is still pending and the list is still on outgoing checks, so the cleared filter
    // leaves no rows.
    find<QComboBox>("checks_status")->setCurrentIndex(2);  // cleared
    settle();
    EXPECT_EQ(table()->rowCount(), 0);
}

TEST_F(ChecksViewTest, ClearingAndReturningFromTheTablePostAndSayWhatHappened) {
    action("IN-1", "check_clear")->click();
    settle();
    EXPECT_EQ(status("IN-1"), "cleared");
    EXPECT_EQ(message(), "✅ تم صرف الشيك وتوليد القيد المحاسبي");
    // The three checks added in SetUp left no entry of this reference type; the single one counted
    // belongs to the clearing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'check'"), 1);
    EXPECT_EQ(column(0), (std::vector<QString>{"IN-2"}));  // still showing pending ones

    action("IN-2", "check_return")->click();
    settle();
    EXPECT_EQ(status("IN-2"), "returned");
    EXPECT_EQ(message(), "❌ تم تمييز الشيك كمرتجع وتعديل الحسابات");

    find<QComboBox>("checks_status")->setCurrentIndex(0);  // all
    settle();
    // The type filter is still on incoming, so "all" covers IN-1 and IN-2 but not OUT-1.
    EXPECT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(action("IN-1", "check_clear"), nullptr);  // no actions on a settled check
    // The status cell is a QLabel placed in the table, so it has no item text to compare. The cast
    // gives null if the cell holds no label, which the assertion catches before the property is
    // read.
    auto* badge = qobject_cast<QLabel*>(table()->cellWidget(0, 5));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->property("variant").toString(), "badge_danger");  // IN-2 returned, due first
}

TEST_F(ChecksViewTest, TheManualFormRefusesIncompleteInputAndSavesAnOutgoingCheck) {
    // The test never sets a type in the form. Opening it while the list shows outgoing checks is
    // what makes the saved check outgoing.
    find<QPushButton>("checks_outgoing")->click();
    settle();
    find<QPushButton>("checks_add")->click();
    auto* dialog = window->findChild<QDialog*>("manual_check_dialog");
    ASSERT_NE(dialog, nullptr);
    // Looks up the field by object name within the dialog and dereferences it at once, so the name
    // must exist there.
    auto set = [&](const char* name, const char* text) { dialog->findChild<QLineEdit*>(name)->setText(ui::qs(text)); };
    set("check_number", "OUT-7");
    set("check_bank", "بنك القدس");
    // Number and bank are filled but the amount is still empty, so the form complains of missing
    // fields before it looks at the amount's value.
    dialog->findChild<QPushButton*>("check_save")->click();
    EXPECT_EQ(dialog->findChild<QLabel*>("manual_check_error")->text(), "يرجى ملء الحقول الأساسية");
    set("check_amount", "abc");
    // The party is still empty here, yet the complaint is about the amount, so the party is not
    // one of the required fields.
    dialog->findChild<QPushButton*>("check_save")->click();
    EXPECT_EQ(dialog->findChild<QLabel*>("manual_check_error")->text(), "يرجى إدخال مبلغ صحيح");
    // The three checks from SetUp are still the whole table: neither refused save wrote a row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM checks"), 3);

    set("check_amount", "75.5");
    set("check_party", "شركة الكهرباء");
    dialog->findChild<QPushButton*>("check_save")->click();
    settle();
    EXPECT_EQ(message(), "✅ تم إضافة الشيك بنجاح");
    Json saved = query("SELECT type, amount, payee_name, drawer_name, notes, invoice_id, due_date FROM checks "
                       "WHERE check_number = 'OUT-7'")[0];
    EXPECT_EQ(saved["type"], "outgoing");
    EXPECT_DOUBLE_EQ(saved["amount"].get<double>(), 75.5);
    EXPECT_EQ(saved["payee_name"], "شركة الكهرباء");
    // A check entered by hand belongs to no invoice, and its notes carry a fixed text that marks
    // it as a manual entry.
    EXPECT_TRUE(saved["invoice_id"].is_null());
    EXPECT_EQ(saved["notes"], "إضافة يدوية");
    // The list reloaded after the save with its outgoing filter kept. OUT-7 stands ahead of OUT-1,
    // which is due on 1 May, though the test typed no due date.
    EXPECT_EQ(column(0), (std::vector<QString>{"OUT-7", "OUT-1"}));
}

TEST(ManualCheckRules, WhatTheFormRefuses) {
    using ui::ManualCheckProblem;
    // An empty problem means that the form accepts the input.
    struct Case {
        ui::ManualCheckInput input;
        std::optional<ManualCheckProblem> problem;
    };
    // The input values run: number, bank, branch, amount, due date, party, incoming. Text made
    // only of spaces counts as missing, 1e999 is beyond the range of a double, and 30 February has
    // the right shape but is no real day.
    for (const Case& c : std::vector<Case>{
             {{"1", "B", "", "10", "2026-01-01", "", true}, std::nullopt},
             {{"  ", "B", "", "10", "", "", true}, ManualCheckProblem::MissingFields},
             {{"1", "", "", "10", "", "", true}, ManualCheckProblem::MissingFields},
             {{"1", "B", "", " ", "", "", true}, ManualCheckProblem::MissingFields},
             {{"1", "B", "", "1e999", "", "", true}, ManualCheckProblem::BadAmount},
             {{"1", "B", "", "-5", "", "", true}, ManualCheckProblem::BadAmount},
             {{"1", "B", "", "5", "2026-02-30", "", true}, ManualCheckProblem::BadDate},
         })
        EXPECT_EQ(ui::manual_check_problem(c.input), c.problem) << c.input.number << "|" << c.input.amount;
    // Spaces around the number and the party are trimmed. For an incoming check the party goes
    // into drawer_name, and payee_name is left out altogether rather than sent empty.
    Json incoming = ui::manual_check_data({" 9 ", "B", "", "12.5", "", " أحمد ", true});
    EXPECT_EQ(incoming["check_number"], "9");
    EXPECT_EQ(incoming["drawer_name"], "أحمد");
    EXPECT_FALSE(incoming.contains("payee_name"));
    EXPECT_EQ(incoming["type"], "incoming");
}

}  // namespace
