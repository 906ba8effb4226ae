// The categories screen: add, rename, and a delete refused with the store's message while products use it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/common/snack_bar.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

class CategoriesViewTest : public BackofficeTest {
protected:
    int row_named(QTableWidget* table, const QString& name) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == name) return r;
        return -1;
    }
};

TEST_F(CategoriesViewTest, AddRenameAndARefusedDeleteOfACategoryInUse) {
    as_role("admin");
    ui::BackofficeScreen* screen = open_section("categories");
    ASSERT_NE(screen, nullptr);
    auto* table = in<QTableWidget>(screen, "categories_table");
    auto* name = in<QLineEdit>(screen, "category_name");
    name->setText("Spices");
    QTest::mouseClick(in<QPushButton>(screen, "add_category_button"), Qt::LeftButton);
    settle(screen);
    int row = row_named(table, "Spices");
    ASSERT_GE(row, 0);
    int64_t id = scalar("SELECT id FROM categories WHERE name = 'Spices'").get<int64_t>();
    call("add_product", Json::array(), {{"name", "Cumin"}, {"barcode", "55"}, {"category_id", id}, {"unit", "g"},
                                        {"cost_price", 1}, {"sell_price", 2}});

    table->setCurrentCell(row, 0);  // as a click does
    name->setText("Herbs & spices");
    QTest::mouseClick(in<QPushButton>(screen, "rename_category_button"), Qt::LeftButton);
    settle(screen);
    row = row_named(table, QString::fromUtf8("Herbs & spices"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(table->item(row, 1)->text(), "1");

    table->setCurrentCell(row, 0);  // as a click does
    QTest::mouseClick(in<QPushButton>(screen, "delete_category_button"), Qt::LeftButton);
    ASSERT_TRUE(answer_confirmation(screen, true));
    settle(screen);
    EXPECT_EQ(ui::snack_bar_for(window.get()).kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(ui::snack_bar_for(window.get()).text().contains(QString::fromUtf8("Herbs & spices")));
    EXPECT_EQ(scalar("SELECT is_active FROM categories WHERE id = ?", Json::array({id})), 1);
}

TEST_F(CategoriesViewTest, ACashierSeesTheListWithoutTheButtons) {
    as_role("cashier");
    ui::BackofficeScreen* screen = open_section("categories");
    ASSERT_NE(screen, nullptr);
    EXPECT_GT(in<QTableWidget>(screen, "categories_table")->rowCount(), 0);
    for (const char* button : {"add_category_button", "rename_category_button", "delete_category_button"})
        EXPECT_FALSE(in<QPushButton>(screen, button)->isVisible()) << button;
}

}  // namespace
