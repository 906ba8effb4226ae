// The products screen on a real store: the add dialog with units and a variant, search by every code, the
// rights of a cashier, and paging.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <filesystem>
#include <fstream>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "store/core/errors.hpp"
#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/backoffice/product_dialog.hpp"
#include "ui/backoffice/products_model.hpp"
#include "ui/backoffice/products_view.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

class ProductsViewTest : public BackofficeTest {
protected:
    ui::ProductsView* products() { return dynamic_cast<ui::ProductsView*>(open_section("products")); }
    void type_row(QTableWidget* table, const QStringList& cells) {
        QTest::mouseClick(in<QPushButton>(table->parentWidget(), qPrintable(table->objectName() + "_add")), Qt::LeftButton);
        int row = table->rowCount() - 1;
        for (int c = 0; c < cells.size(); ++c) table->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    void search(ui::ProductsView* view, const QString& text) {
        in<QLineEdit>(view, "product_search")->setText(text);
        QTest::qWait(250);  // the typing pause
        settle(view);
    }
};

TEST_F(ProductsViewTest, F1OpensTheAddDialogAndTheSavedProductIsFoundByEachBarcode) {
    as_role("admin");
    ui::ProductsView* view = products();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(in<QPushButton>(view, "add_product_button")->isVisible());
    QTest::keyClick(window.get(), Qt::Key_F1);
    settle(view);
    ui::ProductDialog* dialog = view->open_dialog();
    ASSERT_NE(dialog, nullptr);

    in<QLineEdit>(dialog, "name_field")->setText("Olive oil");
    in<QLineEdit>(dialog, "barcode_field")->setText("6290001");
    in<QDoubleSpinBox>(dialog, "price_field")->setValue(20);
    in<QDoubleSpinBox>(dialog, "wholesale_field")->setValue(18);
    in<QDoubleSpinBox>(dialog, "cost_field")->setValue(12);
    in<QDoubleSpinBox>(dialog, "stock_field")->setValue(48);
    type_row(in<QTableWidget>(dialog, "units_table"), {"Box", "6290002", "6", "110"});
    type_row(in<QTableWidget>(dialog, "units_table"), {"Carton", "6290003", "24", ""});
    type_row(in<QTableWidget>(dialog, "variants_table"), {"1 litre", "6290004", "22", "5"});
    QTest::mouseClick(in<QPushButton>(dialog, "save_button"), Qt::LeftButton);
    settle(view);
    EXPECT_EQ(view->open_dialog(), nullptr) << ui::utf8(in<QLabel>(dialog, "dialog_error")->text());

    // The POS look-up resolves every code to the one product.
    Json product = call("get_product_by_barcode", Json::array({"6290001"}));
    ASSERT_FALSE(product.is_null());
    for (const char* code : {"6290002", "6290003", "6290004"})
        EXPECT_EQ(call("get_product_by_barcode", Json::array({code}))["id"], product["id"]) << code;
    EXPECT_DOUBLE_EQ(call("get_product_by_barcode", Json::array({"6290002"}))["sell_price"].get<double>(), 110);
    EXPECT_DOUBLE_EQ(call("get_product_by_barcode", Json::array({"6290003"}))["sell_price"].get<double>(), 480);
    EXPECT_TRUE(call("get_product_by_barcode", Json::array({"6290004"}))["is_variant"].get<bool>());
    EXPECT_DOUBLE_EQ(product["stock_qty"].get<double>(), 48);

    // The screen's own search finds it by a unit's barcode.
    search(view, "6290003");
    ASSERT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(view->model()->row_at(0)["name"], "Olive oil");
}

TEST_F(ProductsViewTest, ARefusedSaveKeepsTheDialogOpenWithTheStoresMessage) {
    as_role("admin");
    call("add_product", Json::array(), {{"name", "Taken"}, {"barcode", "111"}, {"category_id", nullptr}, {"unit", "x"},
                                        {"cost_price", 1}, {"sell_price", 2}});
    ui::ProductsView* view = products();
    view->show_add_dialog();
    settle(view);
    ui::ProductDialog* dialog = view->open_dialog();
    ASSERT_NE(dialog, nullptr);
    in<QLineEdit>(dialog, "name_field")->setText("New one");
    type_row(in<QTableWidget>(dialog, "units_table"), {"Box", "111", "6", ""});
    QTest::mouseClick(in<QPushButton>(dialog, "save_button"), Qt::LeftButton);
    settle(view);
    ASSERT_EQ(view->open_dialog(), dialog);
    EXPECT_TRUE(in<QLabel>(dialog, "dialog_error")->text().contains("111"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'New one'"), 0);
}

TEST_F(ProductsViewTest, ACashierSeesNoAddButtonF1OpensNothingAndTheStoreRefuses) {
    as_role("cashier");
    ui::ProductsView* view = products();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(in<QPushButton>(view, "add_product_button")->isVisible());
    EXPECT_FALSE(in<QPushButton>(view, "deactivate_product_button")->isVisible());
    QTest::keyClick(window.get(), Qt::Key_F1);
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    settle(view);
    EXPECT_EQ(view->open_dialog(), nullptr);
    EXPECT_THROW(db->call(context.actor(), "create_product_form", Json::array(),
                          {{"fields", {{"name", "x"}, {"sell_price", 1}}}}),
                 PermissionDenied);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'x'"), 0);
}

TEST_F(ProductsViewTest, TheWeightLabelOpensOnlyForAWeighedProduct) {
    conn().execute("INSERT INTO products (name, barcode, sell_price) VALUES ('A bread', '9001', 2)", nullptr);
    conn().execute("INSERT INTO products (name, barcode, sell_price, is_weighted, weight_code) "
                   "VALUES ('B cheese', '9002', 30, 1, '01234')",
                   nullptr);
    as_role("admin");
    ui::ProductsView* view = products();
    ASSERT_EQ(view->model()->rowCount(), 2);
    for (int row : {0, 1}) {
        auto* table = view->findChild<QTableView*>("products_table");
        table->setCurrentIndex(table->model()->index(row, 0));
        in<QPushButton>(view, "weight_label_button")->click();
        settle(view);
        bool weighed = view->model()->row_at(row)["name"] == "B cheese";
        auto* dialog = window->findChild<QDialog*>("weight_label_dialog");
        EXPECT_EQ(dialog != nullptr, weighed) << row;
        if (dialog) dialog->close();
        QCoreApplication::processEvents();
    }
    // Any product's barcode prints as an A4 sheet of shelf labels, handed to the printer's opener.
    std::vector<std::filesystem::path> opened;
    view->label_opener = [&](const std::filesystem::path& page) {
        opened.push_back(page);
        return true;
    };
    auto* table = view->findChild<QTableView*>("products_table");
    table->setCurrentIndex(table->model()->index(0, 0));
    in<QPushButton>(view, "barcode_sheet_button")->click();
    ASSERT_EQ(opened.size(), 1u);
    std::ifstream page(opened[0]);
    std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find(view->model()->row_at(0)["name"].get<std::string>()), std::string::npos);
    EXPECT_NE(html.find("data:image/png;base64,"), std::string::npos);
}

TEST_F(ProductsViewTest, TheModelReadsPagesAsTheTableScrolls) {
    for (int i = 0; i < 250; ++i) conn().execute("INSERT INTO products (name, barcode, sell_price) VALUES (?, ?, 1)",
                                                Json::array({"Item " + std::to_string(1000 + i), std::to_string(5000 + i)}));
    as_role("admin");
    ui::ProductsView* view = products();
    EXPECT_EQ(view->model()->rowCount(), 100);
    EXPECT_TRUE(view->model()->has_more());
    while (view->model()->canFetchMore({})) {
        view->model()->fetchMore({});
        settle(view);
    }
    EXPECT_EQ(view->model()->rowCount(), 250);
    EXPECT_EQ(view->model()->pages_read(), 3);
    EXPECT_EQ(view->model()->row_at(249)["name"], "Item 1249");
    in<QCheckBox>(view, "low_stock_filter")->setChecked(true);  // all of them: stock 0 at minimum 0
    settle(view);
    EXPECT_EQ(view->model()->pages_read(), 1);
}

TEST_F(ProductsViewTest, DeactivatingAsksFirstAndANoChangesNothing) {
    as_role("admin");
    int64_t id = call("add_product", Json::array(), {{"name", "Old tea"}, {"barcode", "9001"}, {"category_id", nullptr},
                                                     {"unit", "box"}, {"cost_price", 1}, {"sell_price", 2}})
                     .get<int64_t>();
    ui::ProductsView* view = products();
    search(view, "9001");
    ASSERT_EQ(view->model()->rowCount(), 1);
    auto* table = in<QTableView>(view, "products_table");
    table->setCurrentIndex(view->model()->index(0, 0));
    auto* deactivate = in<QPushButton>(view, "deactivate_product_button");

    QTest::mouseClick(deactivate, Qt::LeftButton);
    ASSERT_TRUE(answer_confirmation(view, false));
    settle(view);
    EXPECT_EQ(scalar("SELECT is_active FROM products WHERE id = ?", Json::array({id})), 1);

    QTest::mouseClick(deactivate, Qt::LeftButton);
    ASSERT_TRUE(answer_confirmation(view, true));
    settle(view);
    EXPECT_EQ(scalar("SELECT is_active FROM products WHERE id = ?", Json::array({id})), 0);
    EXPECT_EQ(view->model()->rowCount(), 0);
}

}  // namespace
