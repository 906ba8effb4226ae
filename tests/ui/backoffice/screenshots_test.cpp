// The README's pictures of the back-office screens, taken from the real window on a demonstration store.
// Skipped unless ORVESSA_BACKOFFICE_SHOTS names a folder; run under a virtual X display:
//   ORVESSA_BACKOFFICE_SHOTS=docs QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x820x24"
//       build/test/tests/ui_tests --gtest_filter='BackofficeShots*'
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <cstdlib>
#include <filesystem>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/backoffice/product_dialog.hpp"
#include "ui/backoffice/products_model.hpp"
#include "ui/backoffice/products_view.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

class BackofficeShots : public ShotsTest {
protected:
    BackofficeShots() : ShotsTest("ORVESSA_BACKOFFICE_SHOTS") {}
    int64_t product(const std::string& name, const std::string& barcode, int64_t category, double price,
                    double wholesale, double cost, double stock, double minimum, const std::string& unit) {
        return call("add_product", Json::array(),
                    {{"name", name}, {"barcode", barcode}, {"category_id", category}, {"unit", unit},
                     {"cost_price", cost}, {"sell_price", price}, {"wholesale_price", wholesale},
                     {"distributor_price", wholesale - 0.5}, {"stock_qty", stock}, {"min_stock_qty", minimum}})
            .get<int64_t>();
    }
    void demonstration_store() override {
        Json categories = call("get_all_categories");
        int64_t drinks = categories[0]["id"].get<int64_t>(), meals = categories[1]["id"].get<int64_t>(),
                sweets = categories[2]["id"].get<int64_t>(), supplies = categories[3]["id"].get<int64_t>();
        cola = product("كولا 330 مل", "6221031490019", drinks, 3, 2.5, 1.8, 240, 48, "علبة");
        call("add_product_unit", Json::array({cola, "كرتونة 24", "16221031490016", 24, 66}));
        water = product("مياه معدنية 1.5 لتر", "6251001210015", drinks, 2, 1.6, 1.1, 36, 60, "زجاجة");
        product("عصير برتقال طبيعي", "6291041500213", drinks, 8, 7, 5.2, 18, 10, "زجاجة");
        product("شاورما دجاج", "2000000000015", meals, 18, 16, 9, 0, 0, "وجبة");
        product("فلافل (10 حبات)", "2000000000022", meals, 6, 5, 2.4, 0, 0, "وجبة");
        product("كنافة نابلسية", "2000000000039", sweets, 12, 10, 6, 25, 5, "قطعة");
        product("بقلاوة مشكلة 1 كغ", "2000000000046", sweets, 45, 40, 28, 4, 6, "كغ");
        product("أكواب ورقية (50)", "6223000123457", supplies, 7, 6, 3.5, 120, 20, "عبوة");
        product("مناديل ورقية", "6223000654320", supplies, 5, 4.5, 2.9, 3, 15, "عبوة");
        int64_t admin = scalar("SELECT id FROM users WHERE username = 'admin'").get<int64_t>();
        call("create_stock_adjustment",
             Json::array({1, admin, "damage", Json::array({{{"product_id", cola}, {"expected", 240}, {"actual", 236}}}),
                          "علب متضررة"}));
        call("add_branch", Json::array({"فرع المدينة", "شارع السوق", "0590000000"}));
        call("create_warehouse_transfer",
             Json::array({1, 2, admin, Json::array({{{"product_id", cola}, {"quantity", 36}}}), "تزويد الفرع"}));
        call("add_promotion", Json::array({"خصم الصيف على المشروبات", "percentage", 10, "2026-03-01", "2027-04-30",
                                           Json::array({cola, water}), false}));
        call("add_promotion", Json::array({"كولا + مياه بـ 4", "bundle_2", 4, "2026-03-01", "2027-03-31",
                                           Json::array({cola, water}), false}));
        call("add_promotion", Json::array({"خصم 1 شيكل على كل شيء", "fixed", 1, "2026-03-10", "2026-03-20",
                                           Json::array(), true}));
    }
    void in_language(const char* language) {
        ui::apply_language(language);
        QTest::qWait(200);
    }

    int64_t cola = 0, water = 0;
};

TEST_F(BackofficeShots, ProductsInventoryAndPromotionsInArabicAndEnglish) {
    for (const char* language : {"ar", "en"}) {
        in_language(language);
        const std::string suffix = std::string("_") + language + ".png";
        auto* products = dynamic_cast<ui::ProductsView*>(open_section("products"));
        ASSERT_NE(products, nullptr);
        shoot("backoffice_products" + suffix);
        for (int row = 0; row < products->model()->rowCount(); ++row)
            if (products->model()->product_id_at(row) == cola) products->edit_row(row);
        settle(products);
        ASSERT_NE(products->open_dialog(), nullptr);
        products->open_dialog()->move(330, 90);
        shoot("backoffice_product_dialog" + suffix);
        products->open_dialog()->reject();

        ui::BackofficeScreen* inventory = open_section("inventory");
        auto* table = in<QTableView>(inventory, "inventory_table");
        auto* rows = table->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->index(row, 0).data().toString().startsWith(QString::fromUtf8("كولا"))) {
                table->setCurrentIndex(rows->index(row, 0));
                table->selectRow(row);
            }
        settle(inventory);
        in<QTabWidget>(inventory, "inventory_details")->setCurrentIndex(1);  // the ledger with its running column
        shoot("backoffice_inventory" + suffix);
        open_section("promotions");
        shoot("backoffice_promotions" + suffix);
        context.main_layout->navigate_to("dashboard");
    }
}

}  // namespace
