// The dashboard on the demonstration store: every figure equals the answer of the store operation it shows, the
// tax card follows the tax rate, the greeting falls back to "User", the checks panel takes no space when none are
// due, the weekly chart's bars are the days' net sales, and the quick actions open their sections.
#include <gtest/gtest.h>

#include <cmath>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "devices/export/formatting.hpp"
#include "store/system/demo_store.hpp"
#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/dashboard/dashboard_charts.hpp"
#include "ui/dashboard/dashboard_figures.hpp"
#include "ui/dashboard/dashboard_view.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

class DashboardViewTest : public BackofficeTest {
protected:
    // The store is filled before the window opens, and the final reopen() makes the dashboard read
    // its figures with all of the data in place. The tax rate is set to 16 because the tax card
    // stays at zero without one.
    void SetUp() override {
        BackofficeTest::SetUp();
        finish_first_run();
        DemoStoreSummary demo = seed_demo_store(*db);
        Json product = query("SELECT id, sell_price FROM products WHERE barcode = ?", Json::array({demo.cashier_barcode}))[0];
        // A taxed cash sale today and an expense of this month, so that the cards and charts are not empty.
        double price = product["sell_price"].get<double>();
        // Amount times percent is the tax in cents, so it is rounded there and then divided by
        // 100. At a price of 4.99, 2 * 4.99 * 16 = 159.68 rounds to 160, which is 1.60.
        double tax = std::round(2 * price * 16) / 100;  // 16 % of the two, in cents
        call("create_invoice", Json::array(),
             {{"branch_id", 1}, {"user_id", nullptr}, {"customer_id", nullptr},
              {"items", Json::array({{{"product_id", product["id"]}, {"quantity", 2}, {"unit_price", price}, {"total", 2 * price}}})},
              {"subtotal", 2 * price}, {"discount_type", "amount"}, {"discount_value", 0}, {"tax_rate", 16},
              {"tax_amount", tax}, {"total", 2 * price + tax}, {"paid_amount", 2 * price + tax}, {"payment_method", "cash"}});
        insert_expense("إيجار", 400);
        insert_expense("كهرباء", 120);
        db->set_setting("tax_rate", "16");
        open_window();
        login("admin", kDemoPassword);
        if (auto* dialog = window->findChild<QDialog*>("founder_message")) dialog->reject();
        reopen();
    }
    void insert_expense(const char* category, double amount) {
        // Written straight into the table, with an exchange rate of 1 so that the amount counts
        // unchanged. The date falls within the March range that the expense figures are asked for.
        conn().execute("INSERT INTO expenses (category, amount, exchange_rate, expense_date) VALUES (?, ?, 1, ?)",
                       Json::array({category, amount, "2026-03-14 22:00:00"}));
    }
    // Shows the dashboard again (a reopen reads every figure afresh) and waits for its reads.
    ui::dashboard::DashboardView* reopen() {
        // The cast gives null when another section is on show. The null is returned unsettled, so
        // a caller can assert on it.
        context.main_layout->navigate_to("dashboard");
        auto* view = dynamic_cast<ui::dashboard::DashboardView*>(context.main_layout->current_view_object());
        if (view) settle(view);
        return view;
    }
    QString value(const std::string& card) {
        auto* shown = window->findChild<QLabel*>(QString::fromStdString("dashboard_value_" + card));
        return shown ? shown->text() : QString("<none>");
    }
    // Formats the expected amounts with the shared currency formatter, so the tests compare the
    // text on the card and not just a number.
    static QString money(const Json& amount) { return QString::fromStdString(devices::format_currency(amount.get<double>())); }
    // Runs the operation as the signed-in user, so the expected answer is one that this user would
    // get.
    Json as_admin(const std::string& name, const Json& args = Json::array(), const Json& kwargs = Json::object()) {
        return call_as(context.actor(), name, args, kwargs);
    }
};

TEST_F(DashboardViewTest, FiguresEqualTheOperationsAnswers) {
    ASSERT_NE(reopen(), nullptr);
    const std::string today = "2026-03-15";
    Json summary = as_admin("get_sales_summary", {today, today});
    // Without a sale today, the comparisons below could pass with zero on both sides.
    ASSERT_GT(summary["total_sales"].get<double>(), 0);
    EXPECT_EQ(value("today_sales"), money(summary["total_sales"]));
    EXPECT_EQ(value("receivables"), money(as_admin("get_total_receivables")));
    EXPECT_EQ(value("payables"), money(as_admin("get_total_payables")));
    EXPECT_EQ(value("tax"), money(summary["total_tax"]));
    // The card shows the number of rows returned under a limit of 5, so it never goes above 5
    // here.
    EXPECT_EQ(value("low_stock"), QString::number(as_admin("get_low_stock_products", Json::array(), {{"limit", 5}}).size()));
    EXPECT_EQ(value("health"), ui::dashboard::health_reading(as_admin("get_accounting_live_health")).text);

    std::vector<QString> lines = ui::dashboard::management_lines(as_admin("get_executive_command_center", {30}));
    // The labels are numbered from 1 and the vector from 0, hence the i + 1.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(window->findChild<QLabel*>(QString("dashboard_management_line_%1").arg(i + 1))->text(), lines[i]);
    EXPECT_TRUE(lines[1].startsWith("2) السيولة المتوقعة (30 يوم): "));

    auto* chart = window->findChild<ui::dashboard::WeeklySalesChart*>("dashboard_weekly_chart");
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->bars().size(), 7u);
    // Bars run from the oldest day to today. With back = 6 the day is 9, the text "2026-03-9" has
    // nine characters and gets a zero at position 8, giving "2026-03-09" for bar 0. With back = 0
    // it is the 15th, for bar 6.
    for (int back = 6; back >= 0; --back) {
        std::string day = "2026-03-" + std::to_string(15 - back);
        if (day.size() == 9) day.insert(8, "0");
        EXPECT_EQ(chart->bars()[6 - back].value, as_admin("get_sales_summary", {day, day})["total_sales"].get<double>()) << day;
    }
    auto* ring = window->findChild<ui::dashboard::ExpenseRing*>("dashboard_expense_ring");
    Json expenses = as_admin("get_expenses_by_category", {"2026-03-01", today});
    // The ring draws at most five categories, however many the operation returns.
    ASSERT_EQ(ring->slices().size(), std::min<size_t>(expenses.size(), 5));
    EXPECT_EQ(ring->slices()[0].label, QString::fromStdString(expenses[0]["category"]));
    EXPECT_EQ(ring->slices()[0].value, expenses[0]["total"].get<double>());
    // At least 400 rather than exactly 400, because the demonstration store may hold expenses of
    // its own in the same category.
    EXPECT_GE(ring->slices()[0].value, 400);
}

TEST_F(DashboardViewTest, TaxCardIsZeroWhileTheTaxRateIsZero) {
    // The taxed sale from SetUp is still there, so the zero comes from the rate and not from a
    // lack of tax to show.
    db->set_setting("tax_rate", "0");
    reopen();
    EXPECT_EQ(value("tax"), money(Json(0.0)));
    // A rate that cannot be read as a number is treated as zero instead of causing an error.
    db->set_setting("tax_rate", "not a number");
    reopen();
    EXPECT_EQ(value("tax"), money(Json(0.0)));
    db->set_setting("tax_rate", "16");
    reopen();
    EXPECT_EQ(value("tax"), money(as_admin("get_sales_summary", {"2026-03-15", "2026-03-15"})["total_tax"]));
    // Rules out that the comparison above held only because both sides were zero.
    EXPECT_NE(value("tax"), money(Json(0.0)));
}

TEST_F(DashboardViewTest, GreetsAUserWithoutAFullNameAsUserInBothLanguages) {
    // Changes the signed-in user in memory, not the stored one. The greeting takes up the change
    // when the dashboard is opened again.
    context.current_user->full_name = "";
    reopen();
    EXPECT_TRUE(window->findChild<QLabel*>("dashboard_welcome")->text().endsWith(", مستخدم!"));
    ui::apply_language("en");
    settle(reopen());
    EXPECT_EQ(window->findChild<QLabel*>("dashboard_welcome")->text(), "Welcome, User!");
    EXPECT_EQ(window->findChild<QWidget*>("dashboard_view")->layoutDirection(), Qt::LeftToRight);
    // The reading is a word with a whole number in brackets, for example "Warning (72)". The word
    // and number depend on the demonstration data, so only the form is checked.
    EXPECT_TRUE(window->findChild<QLabel*>("dashboard_value_health")->text().contains(QRegularExpression("^(Healthy|Warning|Critical) \\(\\d+\\)$")));
    // The language applies to the whole process, so it is set back for the tests that run after
    // this one.
    ui::apply_language("ar");
}

TEST_F(DashboardViewTest, TheChecksPanelShowsOnlyWhenChecksAreDueTomorrow) {
    // The panel is not merely hidden: without checks due, no such widget exists.
    EXPECT_EQ(window->findChild<QWidget*>("dashboard_checks"), nullptr);
    // "Tomorrow" of the checks portfolio is the store's UTC date plus one: 2026-03-14 22:30 UTC gives 03-15.
    call("add_check", Json::array({{{"check_number", "CH-77"}, {"bank_name", "بنك"}, {"amount", 250},
                                    {"due_date", "2026-03-15"}, {"type", "incoming"}}}));
    reopen();
    auto* panel = window->findChild<QWidget*>("dashboard_checks");
    ASSERT_NE(panel, nullptr);
    bool quoted = false;
    // The check was added without a drawer, hence the "-" after its number. The panel has other
    // labels too, so one matching line is enough.
    for (auto* line : panel->findChildren<QLabel*>()) quoted |= line->text().startsWith("شيك CH-77 | - | ");
    EXPECT_TRUE(quoted);
}

TEST_F(DashboardViewTest, QuickActionsOpenTheirSections) {
    window->findChild<QPushButton*>("dashboard_action_products")->click();
    EXPECT_EQ(context.main_layout->current_view(), "products");
    // The first action left the dashboard, so it has to be shown again before the next button can
    // be found.
    reopen();
    window->findChild<QPushButton*>("dashboard_action_pos")->click();
    EXPECT_EQ(context.main_layout->current_view(), "pos");
}

}  // namespace
