// Adjustments and transfers from their screens change the stock ledger and nothing else; a transfer is whole or
// not at all; a promotion that would take a price below zero is refused; every section opens and loads.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <map>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/backoffice/promotion_dialog.hpp"
#include "ui/backoffice/stock_lines_editor.hpp"
#include "ui/shell/placeholder_screen.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

class StockScreensTest : public BackofficeTest {
protected:
    void SetUp() override {
        BackofficeTest::SetUp();
        conn().execute("INSERT INTO branches (name) VALUES ('North')", Json::array());
        north = conn().last_insert_rowid();
        rice = product("Rice", "7001", 10);
        beans = product("Beans", "7002", 5);
        as_role("admin");
    }
    int64_t product(const std::string& name, const std::string& barcode, double stock) {
        return call("add_product", Json::array(), {{"name", name}, {"barcode", barcode}, {"category_id", nullptr},
                                                   {"unit", "kg"}, {"cost_price", 0}, {"sell_price", 4},
                                                   {"stock_qty", stock}, {"stock_branch_id", 1}})
            .get<int64_t>();
    }
    // Row counts of every table but the ones a stock document writes.
    std::map<std::string, int64_t> other_tables() {
        static const std::set<std::string> kStock = {"inventory_movements", "branch_stock", "inventory_adjustments",
                                                     "inventory_adjustment_items", "warehouse_transfers",
                                                     "transfer_items", "audit_logs", "sqlite_sequence"};
        std::map<std::string, int64_t> counts;
        for (const Json& row : query("SELECT name FROM sqlite_master WHERE type = 'table'")) {
            std::string table = row["name"].get<std::string>();
            if (!kStock.count(table)) counts[table] = count("SELECT COUNT(*) FROM \"" + table + "\"");
        }
        return counts;
    }
    double qty(int64_t product_id, int64_t branch) {
        Json value = scalar("SELECT quantity FROM branch_stock WHERE product_id = ? AND branch_id = ?", Json::array({product_id, branch}));
        return value.is_null() ? 0 : value.get<double>();
    }
    void add_line(ui::BackofficeScreen* screen, const char* code) {
        auto* field = in<QLineEdit>(screen, "line_code");
        field->setText(code);
        QTest::keyClick(field, Qt::Key_Return);
        settle(screen);
    }
    int64_t north = 0, rice = 0, beans = 0;
};

TEST_F(StockScreensTest, AnAdjustmentPostsTheCountedDifferenceWithItsReasonAndNothingElse) {
    auto before = other_tables();
    ui::BackofficeScreen* screen = open_section("stock_adjustments");
    ASSERT_NE(screen, nullptr);
    add_line(screen, "7001");
    auto* lines = in<ui::StockLinesEditor>(screen, "adjustment_lines");
    ASSERT_EQ(lines->line_count(), 1);
    lines->set_entered(0, 7.5);
    in<QLineEdit>(screen, "adjustment_reason")->setText("Wet sacks");
    QTest::mouseClick(in<QPushButton>(screen, "post_adjustment_button"), Qt::LeftButton);
    settle(screen);

    EXPECT_DOUBLE_EQ(qty(rice, 1), 7.5);
    EXPECT_DOUBLE_EQ(qty(beans, 1), 5);
    Json moves = query("SELECT movement_type, quantity, reference_type, branch_id FROM inventory_movements");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["movement_type"], "adjustment_out");
    EXPECT_DOUBLE_EQ(moves[0]["quantity"].get<double>(), -2.5);
    EXPECT_EQ(scalar("SELECT notes FROM inventory_adjustments"), "Wet sacks");
    EXPECT_EQ(other_tables(), before);
    EXPECT_EQ(lines->line_count(), 0);
    auto* recent = in<QTableWidget>(screen, "recent_adjustments_table");
    ASSERT_EQ(recent->rowCount(), 1);
    EXPECT_EQ(ui::utf8(recent->item(0, 0)->text()), scalar("SELECT adjustment_number FROM inventory_adjustments").get<std::string>());
}

TEST_F(StockScreensTest, ATransferMovesStockWholeOrNotAtAll) {
    auto before = other_tables();
    ui::BackofficeScreen* screen = open_section("transfers");
    ASSERT_NE(screen, nullptr);
    auto* to = in<QComboBox>(screen, "transfer_to");
    to->setCurrentIndex(to->findData(QVariant::fromValue<qlonglong>(north)));
    add_line(screen, "7001");
    add_line(screen, "7002");
    auto* lines = in<ui::StockLinesEditor>(screen, "transfer_lines");
    ASSERT_EQ(lines->line_count(), 2);
    lines->set_entered(0, 4);
    lines->set_entered(1, 6);  // only 5 beans: the whole transfer is refused
    QTest::mouseClick(in<QPushButton>(screen, "post_transfer_button"), Qt::LeftButton);
    settle(screen);
    EXPECT_DOUBLE_EQ(qty(rice, 1), 10);
    EXPECT_DOUBLE_EQ(qty(rice, north), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_transfers"), 0);

    lines->set_entered(1, 5);
    QTest::mouseClick(in<QPushButton>(screen, "post_transfer_button"), Qt::LeftButton);
    settle(screen);
    EXPECT_DOUBLE_EQ(qty(rice, 1), 6);
    EXPECT_DOUBLE_EQ(qty(rice, north), 4);
    EXPECT_DOUBLE_EQ(qty(beans, 1), 0);
    EXPECT_DOUBLE_EQ(qty(beans, north), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements WHERE reference_type = 'transfer'"), 4);
    EXPECT_EQ(other_tables(), before);
    EXPECT_EQ(in<QTableWidget>(screen, "recent_transfers_table")->rowCount(), 1);
}

TEST_F(StockScreensTest, APromotionBelowZeroIsRefusedWithTheStoresMessage) {
    ui::BackofficeScreen* screen = open_section("promotions");
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(in<QPushButton>(screen, "add_promotion_button"), Qt::LeftButton);
    auto* dialog = screen->findChild<ui::PromotionDialog*>("promotion_dialog");
    ASSERT_NE(dialog, nullptr);
    in<QLineEdit>(dialog, "promotion_name")->setText("Too much");
    auto* type = in<QComboBox>(dialog, "promotion_type");
    type->setCurrentIndex(type->findData("fixed"));
    in<QDoubleSpinBox>(dialog, "promotion_value")->setValue(4.5);  // rice sells at 4
    dialog->add_product_code("7001");
    settle(screen);
    QTest::mouseClick(in<QPushButton>(dialog, "save_button"), Qt::LeftButton);
    settle(screen);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(in<QLabel>(dialog, "dialog_error")->text().contains("Rice")) << ui::utf8(in<QLabel>(dialog, "dialog_error")->text());
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_promotions"), 0);

    in<QDoubleSpinBox>(dialog, "promotion_value")->setValue(1);
    QTest::mouseClick(in<QPushButton>(dialog, "save_button"), Qt::LeftButton);
    settle(screen);
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_promotions"), 1);
    EXPECT_EQ(in<QTableWidget>(screen, "promotions_table")->rowCount(), 1);
}

TEST_F(StockScreensTest, EverySectionOpensItsScreenAndLoadsInBothLanguages) {
    for (const char* language : {"ar", "en"}) {
        ui::apply_language(language);
        for (const char* section : {"products", "categories", "inventory", "stock_adjustments", "transfers", "expiry",
                                    "promotions", "audit", "tutorial", "about"}) {
            ui::BackofficeScreen* screen = open_section(section);
            ASSERT_NE(screen, nullptr) << section;
            EXPECT_EQ(screen->loads_running(), 0) << section;
            EXPECT_EQ(screen->layoutDirection(), std::string(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        }
    }
    // The inventory ledger shows the opening stock's later movements with the running balance.
    call("create_stock_adjustment", Json::array({1, scalar("SELECT id FROM users WHERE username = 'admin'"), "lost", Json::array({{{"product_id", rice}, {"expected", 10}, {"actual", 9}}})}));
    EXPECT_GT(in<QTableWidget>(open_section("audit"), "audit_table_view")->rowCount(), 0);
    EXPECT_GT(in<QTableWidget>(open_section("tutorial"), "shortcuts_table")->rowCount(), 25);
}

}  // namespace
