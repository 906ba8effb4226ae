// The README's pictures of the customers, suppliers, receivables and purchases screens, taken from the real
// window on a demonstration store. Skipped unless ORVESSA_PARTIES_SHOTS names a folder; run under a virtual
// X display:
//   ORVESSA_PARTIES_SHOTS=docs QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x820x24"
//       build/test/tests/ui_tests --gtest_filter='PartiesShots*'
#include <gtest/gtest.h>

#include <QLineEdit>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/parties/customers_view.hpp"
#include "ui/purchases/purchases_view.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Fills a demonstration store through the store's own calls, then walks the real window through
// four screens and saves a picture of each, once in Arabic and once in English. The base fixture
// gets the name of the environment variable and calls back into the store-building override, so
// every picture shows the data made here. Customers get their debts from unpaid sales and a
// supplier from a part-paid purchase, so the amounts come out of ordinary records. Both languages
// share one window and one store, so each pass has to undo what it left in the purchases cart.
class PartiesShots : public ShotsTest {
protected:
    PartiesShots() : ShotsTest("ORVESSA_PARTIES_SHOTS") {}
    int64_t product(const char* name, const char* barcode, double cost, double price, double stock) {
        return call("add_product", Json::array(),
                    {{"name", name}, {"barcode", barcode}, {"category_id", nullptr}, {"unit", "قطعة"},
                     {"cost_price", cost}, {"sell_price", price}, {"stock_qty", stock}})
            .get<int64_t>();
    }
    // One unit is sold at the whole amount, so line, subtotal and total agree without discount or
    // tax. A payment of 0 makes the method credit: an amount of 540 with 0 paid is a sale wholly
    // on the customer's account.
    void sale(int64_t customer, int64_t product_id, double amount, double paid) {
        Json items = Json::array({{{"product_id", product_id}, {"quantity", 1}, {"unit_price", amount}}});
        call("create_invoice", Json::array(),
             {{"branch_id", 1}, {"user_id", 1}, {"customer_id", customer}, {"items", items}, {"subtotal", amount},
              {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0}, {"tax_amount", 0}, {"total", amount},
              {"paid_amount", paid}, {"payment_method", paid > 0 ? "cash" : "credit"}});
    }
    void demonstration_store() override {
        int64_t heater = product("مدفأة كهربائية", "6291100000011", 95, 180, 20);
        product("غلاية ماء 1.7 لتر", "6291100000028", 48, 85, 35);
        product("مكواة بخار", "6291100000035", 60, 110, 12);
        product("خلاط متعدد السرعات", "6291100000042", 120, 210, 8);
        product("مروحة سقف", "6291100000059", 140, 250, 6);
        struct Person {
            const char* name;
            const char* phone;
            double owed;
        };
        // A debt of 0 makes no sale, so one customer stays without an invoice; that same customer
        // has an empty phone, which lets the list show both cases.
        for (const Person& person : {Person{"سامي الخطيب", "0591234567", 540}, Person{"هدى ناصر", "0598765432", 180},
                                     Person{"مطعم الياسمين", "022987654", 1250}, Person{"عمر حداد", "", 0},
                                     Person{"رنا عودة", "0567001122", 85}}) {
            int64_t id = call("add_customer", Json::array(), {{"name", person.name}, {"phone", person.phone}}).get<int64_t>();
            if (person.owed > 0) sale(id, heater, person.owed, 0);
        }
        for (const char* supplier : {"شركة الأجهزة الحديثة", "مؤسسة النور للتوريدات", "الشرق للإلكترونيات"})
            call("add_supplier", Json::array({supplier, "022400100"}));
        // The supplier ids are read back from the list, so the purchase goes to whichever supplier
        // the list puts first.
        Json suppliers = call("get_all_suppliers");
        // Ten units at 95 make the total of 950; 300 is paid in cash, which leaves 650 unpaid.
        call("create_purchase", Json::array(),
             {{"branch_id", 1}, {"user_id", 1}, {"supplier_id", suppliers[0]["id"]},
              {"items", Json::array({{{"product_id", heater}, {"quantity", 10}, {"unit_price", 95}}})},
              {"total", 950}, {"paid_amount", 300}, {"payment_method", "cash"}});
    }
};

TEST_F(PartiesShots, CustomersSuppliersReceivablesAndPurchasesInArabicAndEnglish) {
    for (const char* language : {"ar", "en"}) {
        ui::apply_language(language);
        QTest::qWait(200);
        // The language ends the file name, so the second pass does not overwrite the first:
        // customers_ar.png, then customers_en.png.
        const std::string suffix = std::string("_") + language + ".png";
        auto* customers = dynamic_cast<ui::CustomersView*>(open_section("customers"));
        ASSERT_NE(customers, nullptr);
        customers->select_row(0);
        shoot("customers" + suffix);
        open_section("suppliers");
        shoot("suppliers" + suffix);
        open_section("debts");
        shoot("receivables" + suffix);
        auto* purchases = dynamic_cast<ui::PurchasesView*>(open_section("purchases"));
        ASSERT_NE(purchases, nullptr);
        purchases->add_by_code("6291100000011");
        // The first code is settled before the second is added, and the second before the picture
        // is taken.
        settle(purchases);
        purchases->add_by_code("6291100000042");
        settle(purchases);
        shoot("purchases" + suffix);
        // The cart is changed directly, so the view has to be told to redraw it. Without this the
        // English pass would add its two products to a cart that still held the Arabic pass's.
        purchases->cart().clear();
        purchases->refresh_cart();
        context.main_layout->navigate_to("dashboard");
    }
}

}  // namespace
