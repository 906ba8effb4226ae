// Orvessa Eye and Accounting AI on a real store: alerts with their severity colours, the forecast's days,
// decisions generated, applied (the product's price changes) and rejected, a table exported, and the copilot's
// score and summary in the user's language.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <filesystem>

#include "tests/support/temp_dir.hpp"
#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/insights/accounting_ai_view.hpp"
#include "ui/insights/insight_tables.hpp"
#include "ui/insights/orvessa_eye_view.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Checks the insight screens against a store built to provoke known findings: many returns by one
// user and one product sold close to cost. Setup writes the sales and returns straight into the
// tables, which lets it choose their times, and adds the product through the normal call. The
// tests then generate a decision and apply or reject it from the table, export the alerts, and
// compare the copilot's labels with the data behind them. The administrator's id ties the returns
// to the alert and later to the applied decision.
class InsightScreensTest : public BackofficeTest {
protected:
    void SetUp() override {
        BackofficeTest::SetUp();
        as_role("admin");
        int64_t admin = context.current_user->id;
        // Five sales and five returns by the administrator today: a "high" returns alert.
        int64_t first_sale = 0;
        for (int i = 0; i < 5; ++i) {
            conn().execute("INSERT INTO invoices (invoice_number, invoice_type, status, is_posted, subtotal, total, user_id, "
                           "created_at) VALUES (?, 'sale', 'completed', 1, 10, 10, ?, '2026-03-14 22:00:00')",
                           Json::array({"T-" + std::to_string(i), admin}));
            // Must be read before the return is inserted, since that insert changes the last row
            // id. The sold item below is attached to this first invoice.
            if (i == 0) first_sale = conn().last_insert_rowid();
            conn().execute("INSERT INTO returns (return_number, user_id, total, created_at) VALUES (?, ?, 1, "
                           "'2026-03-14 22:00:00')",
                           Json::array({"R-" + std::to_string(i), admin}));
        }
        // A thin-margin product sold ten times: a price increase to 10.92.
        thin = call("add_product", Json::array(),
                    {{"name", "شاي"}, {"barcode", "900"}, {"category_id", nullptr}, {"unit", "قطعة"}, {"cost_price", 9.5},
                     {"sell_price", 10}, {"stock_qty", 1000}})
                   .get<int64_t>();
        // Ten units at 10 bring in 100 against a cost of 95, leaving a profit of 5; this is the
        // narrow margin the price decision reacts to.
        conn().execute("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, cost_price, total) "
                       "VALUES (?, ?, 10, 10, 9.5, 100)",
                       Json::array({first_sale, thin}));
    }
    QTableWidget* table(const char* name) { return window->findChild<QTableWidget*>(name); }
    // A row is chosen on the table the user sees: a view never shown has no width to select in.
    void show_decisions() {
        // Tab 3 holds the decisions table. The short wait lets the event loop show and lay out the
        // page before a row is selected.
        window->findChild<QTabWidget*>("eye_tabs")->setCurrentIndex(3);
        QTest::qWait(50);
    }
    QString cell(const char* name, int row, int column) {
        // A missing item, or a row or column outside the table, gives null; the placeholder text
        // turns that into a readable failed comparison.
        QTableWidgetItem* item = table(name)->item(row, column);
        return item ? item->text() : QString("<none>");
    }
    int64_t thin = 0;
};

TEST_F(InsightScreensTest, OrvessaEyeShowsAlertsForecastAndAppliesADecision) {
    auto* eye = dynamic_cast<ui::insights::OrvessaEyeView*>(open_section("ai_reports"));
    ASSERT_NE(eye, nullptr);
    // Asserted, not just expected, because the checks that follow use the item in row 0 directly.
    ASSERT_GE(table("eye_alerts")->rowCount(), 1);
    EXPECT_EQ(cell("eye_alerts", 0, 0), "عالي");
    // Compared with the theme's own danger colour, so changing the palette does not break the
    // test.
    EXPECT_EQ(table("eye_alerts")->item(0, 0)->foreground().color(), ui::theme_colours().danger);
    EXPECT_TRUE(cell("eye_alerts", 0, 3).startsWith("نسبة مرتجعات مرتفعة للمستخدم"));
    EXPECT_EQ(table("eye_forecast")->rowCount(), 30);

    window->findChild<QPushButton*>("eye_generate")->click();
    settle(eye);
    ASSERT_EQ(table("eye_decisions")->rowCount(), 1);
    EXPECT_EQ(cell("eye_decisions", 0, 0), "رفع السعر");
    show_decisions();
    // Apply works on the current row, so a row has to be chosen before the click.
    table("eye_decisions")->setCurrentCell(0, 0);
    window->findChild<QPushButton*>("eye_apply")->click();
    settle(eye);
    // Used only to explain a failure: the snack bar's message is added to the price check's output
    // when there is one.
    auto* snack = window->findChild<QLabel*>("snack_bar");
    EXPECT_EQ(scalar("SELECT sell_price FROM products WHERE id = ?", Json::array({thin})), 10.92)
        << (snack ? snack->text().toStdString() : std::string("no snack bar"));
    // An applied decision leaves the table, while its database row stays and records who applied
    // it.
    EXPECT_EQ(table("eye_decisions")->rowCount(), 0);
    EXPECT_EQ(scalar("SELECT applied_by FROM ai_decisions"), context.current_user->id);

    // The current tab's table goes to the export engine.
    TempDir folder;
    // Replaces the file chooser: the proposed name is checked and a path in the temporary folder
    // returned. The lambda refers to that folder, so the export has to settle before the test
    // ends.
    eye->choose_path = [&](const QString& proposed) {
        EXPECT_TRUE(proposed.startsWith("Ai Reports_"));
        return QString::fromStdString((folder.path() / "alerts.pdf").string());
    };
    // The export takes the table of the current tab, and the decisions tab is still in front, so
    // the alerts tab is selected first.
    window->findChild<QTabWidget*>("eye_tabs")->setCurrentIndex(0);
    window->findChild<QPushButton*>("eye_export_pdf")->click();
    settle(eye);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "alerts.pdf"));
    // A size above 1000 bytes rules out an empty file; the content itself is not examined.
    EXPECT_GT(std::filesystem::file_size(folder.path() / "alerts.pdf"), 1000u);
}

TEST_F(InsightScreensTest, RejectingADecisionLeavesThePrice) {
    auto* eye = dynamic_cast<ui::insights::OrvessaEyeView*>(open_section("ai_reports"));
    window->findChild<QPushButton*>("eye_generate")->click();
    settle(eye);
    show_decisions();
    table("eye_decisions")->setCurrentCell(0, 0);
    window->findChild<QPushButton*>("eye_reject")->click();
    settle(eye);
    EXPECT_EQ(scalar("SELECT status FROM ai_decisions"), "rejected");
    // The price is still the 10 set at the start, where applying the decision would have made it
    // 10.92.
    EXPECT_EQ(scalar("SELECT sell_price FROM products WHERE id = ?", Json::array({thin})), 10);
}

TEST_F(InsightScreensTest, AccountingAiShowsTheCopilotInTheUsersLanguage) {
    auto* view = open_section("accounting_ai");
    ASSERT_NE(dynamic_cast<ui::insights::AccountingAiView*>(view), nullptr);
    // The expected values come from the same call with a 30-day argument, so the test covers how
    // the view shows them, not how the score is worked out.
    Json owner = call("get_accounting_ai_copilot", Json::array({30}))["owner_view"];
    EXPECT_EQ(window->findChild<QLabel*>("copilot_score")->text(),
              QString("%1/100").arg(owner["score"].get<int>()));
    EXPECT_EQ(window->findChild<QLabel*>("copilot_summary")->text(), QString::fromStdString(owner["summary_ar"]));
    EXPECT_EQ(window->findChild<QLabel*>("copilot_status")->text(), QString::fromStdString(owner["status_ar"]));
    EXPECT_EQ(table("copilot_focus")->rowCount(), static_cast<int>(owner["focus_today"].size()));

    // The language changes while the view is open, so the labels must update in place. The data
    // fetched earlier carries both languages and still serves for comparison.
    ui::apply_language("en");
    QTest::qWait(50);
    EXPECT_EQ(window->findChild<QLabel*>("copilot_summary")->text(), QString::fromStdString(owner["summary_en"]));
    EXPECT_EQ(cell("copilot_focus", 0, 1), QString::fromStdString(owner["focus_today"][0]["title_en"]));
    // Puts Arabic back, the language the other expectations in these tests are written in.
    ui::apply_language("ar");
}

}  // namespace
