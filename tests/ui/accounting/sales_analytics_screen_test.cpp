// The reports screen runs every analysis it offers against the store and shows the period's sales summary.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/reports/analyses.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

using SalesAnalyticsScreenTest = BackofficeTest;

TEST_F(SalesAnalyticsScreenTest, EveryAnalysisLoadsItsColumnsAndTheSummaryFollowsThePeriod) {
    conn().exec("INSERT INTO products (name, sell_price, cost_price) VALUES ('شاي', 10, 4)");
    conn().exec("INSERT INTO invoices (invoice_number, invoice_type, status, is_posted, branch_id, total, paid_amount, "
                "exchange_rate, created_at) VALUES ('I1', 'sale', 'completed', 1, 1, 30, 30, 1, '2026-03-12 10:00:00')");
    conn().exec("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total) VALUES (1, 1, 3, 10, 30)");
    as_role("admin");
    ui::BackofficeScreen* screen = open_section("reports");
    ASSERT_NE(screen, nullptr);
    auto* choice = in<QComboBox>(screen, "analytics_choice");
    auto* table = in<QTableWidget>(screen, "analytics_table");
    ASSERT_EQ(choice->count(), static_cast<int>(ui::analyses().size()));
    for (int index = 0; index < choice->count(); ++index) {
        const ui::Analysis& analysis = ui::analyses()[index];
        table->setColumnCount(0);
        choice->setCurrentIndex(index);
        QTest::mouseClick(in<QPushButton>(screen, "analytics_refresh"), Qt::LeftButton);
        settle(screen);
        ASSERT_EQ(table->columnCount(), static_cast<int>(analysis.columns.size())) << analysis.key;
        EXPECT_EQ(table->horizontalHeaderItem(0)->text(), ui::pair_text(analysis.columns[0].arabic, analysis.columns[0].english))
            << analysis.key;
    }
    choice->setCurrentIndex(0);  // top products of the last 30 days
    QTest::mouseClick(in<QPushButton>(screen, "analytics_refresh"), Qt::LeftButton);
    settle(screen);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), "3.00");
    EXPECT_TRUE(in<QLabel>(screen, "analytics_summary")->text().contains("30.00"));
}

}  // namespace
