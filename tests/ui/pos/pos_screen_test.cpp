// The till on a real store in the real window (offscreen): scanner bursts, merging, unit, variant and scale
// codes, unknown codes, the five carts, bundle and promotion figures in another currency, leaving and coming back.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "store/catalog/weight_barcode.hpp"
#include "tests/ui/pos/till_fixture.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/common/snack_bar.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Drives the till in the real window against a store that each test fills first. A test adds its
// products, units, promotions and customers through store calls, then opens the till, which loads
// its cache and promotions at that point. Codes arrive as key presses through scan, while other
// products are added by request and finished in the dialogs that open. Results are read from the
// cart, the totals, the snack bar and the grid.
class PosScreenTest : public TillTest {
protected:
    int64_t product(const std::string& name, const std::string& barcode, Json extra = Json::object()) {
        Json kwargs = {{"name", name}, {"barcode", barcode}, {"category_id", nullptr}, {"unit", "قطعة"},
                       {"cost_price", 1},  {"sell_price", 10},      {"stock_qty", 50}};
        // A key in extra replaces the default of the same name, so a test names just the fields it
        // cares about.
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("add_product", Json::array(), kwargs).get<int64_t>();
    }

    // Logs in as admin and opens the till with Ctrl+P, as a cashier would, then waits for the full cache.
    ui::pos::PosScreen& open_till() {
        finish_first_run();
        // With no tax the expected totals are plain sums of the lines less discounts. It is set
        // before the till opens.
        db->set_setting("tax_rate", "0");
        return log_in_to_till("admin", "s3cret-Admin");
    }

    QString snack_text() { return ui::snack_bar_for(window.get()).text(); }

    void add(ui::pos::PosScreen& till, int64_t id) {
        ui::pos::AddRequest request;
        request.product = id;
        till.add_to_cart(request);
    }
    QDialog* open_dialog(const char* name) {
        // A closed dialog can still be a child of the window under the same name, so one that is
        // not visible is passed over. This matters when the weight dialog is opened twice in one
        // test.
        for (QDialog* dialog : window->findChildren<QDialog*>(name))
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }
    void type_and_press(QDialog* dialog, const char* field, const char* text, const char* button) {
        dialog->findChild<QLineEdit*>(field)->setText(text);
        QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    void choose_row(QDialog* dialog, int row) {
        auto* list = dialog->findChild<QListWidget*>("pos_choice_list");
        // The row's rectangle is in viewport coordinates, and an item view takes its mouse events
        // on the viewport, so the click goes there and not to the list itself.
        QRect place = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    }
};

TEST_F(PosScreenTest, AScannerBurstAddsTheProductAndTheSameCodeAgainMergesIntoQuantityTwo) {
    int64_t id = product("حليب", "6221000000017", {{"sell_price", 4.5}});
    ui::pos::PosScreen& till = open_till();
    // Where a scan lands (the window's focus, whether or not the offscreen window is the active one).
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->focusWidget() == till.search_field(); }, 3000));

    scan("6221000000017");
    ASSERT_EQ(till.cart().items.size(), 1u);
    EXPECT_EQ(till.cart().items[0].product_id, id);
    EXPECT_DOUBLE_EQ(till.cart().items[0].unit_price, 4.5);
    // The field must be empty after a scan, or the next code would be typed on to the end of this
    // one.
    EXPECT_TRUE(till.search_field()->text().isEmpty());

    QTest::qWait(260);  // past the guard against one code arriving twice
    scan("6221000000017");
    ASSERT_EQ(till.cart().items.size(), 1u);
    EXPECT_DOUBLE_EQ(till.cart().items[0].quantity, 2);
    // Two at 4.5 make 9, which shows that merging also brings the total up to date.
    EXPECT_DOUBLE_EQ(till.totals().total, 9);

    QTest::qWait(260);
    scan("3*6221000000017");  // a quantity before the code
    // The 3 is added to the 2 already on the line, giving 5; it does not replace them.
    EXPECT_DOUBLE_EQ(till.cart().items.at(0).quantity, 5);
}

TEST_F(PosScreenTest, UnitVariantAndScaleBarcodesResolveThroughTheCatalog) {
    int64_t juice = product("عصير", "100", {{"sell_price", 3}});
    // The carton holds 12 pieces and has its own price of 30. The line must take that price and
    // not 12 x 3 = 36.
    call("add_product_unit", Json::array({juice, "كرتونة", "7001", 12, 30}));
    int64_t shirt = product("قميص", "200", {{"sell_price", 50}});
    call("add_product_variant", Json::array({shirt, "أحمر", "8001", 55}));
    int64_t cheese = product("جبنة", "300", {{"sell_price", 20}, {"is_weighted", 1}, {"weight_code", "42"}});
    ui::pos::PosScreen& till = open_till();

    scan("7001");
    // The line may appear some time after the scan, so the test waits for it. The assertion stops
    // the test here if it never comes, since the next lines index into the cart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.cart().items.size() == 1; }, 5000));
    EXPECT_EQ(till.cart().items[0].product_id, juice);
    EXPECT_DOUBLE_EQ(till.cart().items[0].unit_price, 30);

    scan("8001");
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.cart().items.size() == 2; }, 5000));
    // This reference is read before the next scan, which adds to the same list of lines.
    const ui::pos::CartLine& variant = till.cart().items[1];
    EXPECT_EQ(variant.product_id, shirt);
    EXPECT_EQ(variant.variant_name.value_or(""), "أحمر");
    EXPECT_TRUE(variant.variant_id.has_value());
    // The line's name carries the variant as well, so the two shirts can be told apart in the
    // cart.
    EXPECT_NE(variant.name.find("أحمر"), std::string::npos);
    EXPECT_DOUBLE_EQ(variant.unit_price, 55);

    // The scale code carries the weight code 42 and 1.25 kg. The till has to find the cheese by
    // the first and take the quantity from the second, so the line comes to 1.25 x 20 = 25.
    scan(generate_weight_barcode("42", 1.25));
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.cart().items.size() == 3; }, 5000));
    const ui::pos::CartLine& weighed = till.cart().items[2];
    EXPECT_EQ(weighed.product_id, cheese);
    EXPECT_TRUE(weighed.is_weighted);
    EXPECT_DOUBLE_EQ(weighed.quantity, 1.25);
    EXPECT_DOUBLE_EQ(weighed.total, 25);
}

TEST_F(PosScreenTest, AnUnknownCodeAddsNothingAndSaysSo) {
    product("حليب", "6221000000017");
    ui::pos::PosScreen& till = open_till();
    scan("9999999999994");
    // Waiting for the scanned code within the message makes sure that it is this scan's message
    // and not an earlier one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return snack_text().contains("9999999999994"); }, 5000));
    EXPECT_TRUE(till.cart().items.empty());
    EXPECT_EQ(window->findChildren<QDialog*>().size(), 0);
}

TEST_F(PosScreenTest, FiveCartsAndNoSixthAndTheLastCartStays) {
    ui::pos::PosScreen& till = open_till();
    // The till starts with one cart, so four more make five.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(till.new_cart());
    EXPECT_FALSE(till.new_cart());
    EXPECT_EQ(till.carts().size(), 5u);
    // The new cart is the active one each time, and the refused sixth leaves the fifth, at index
    // 4, active.
    EXPECT_EQ(till.active_cart_index(), 4);
    EXPECT_EQ(ui::snack_bar_for(window.get()).kind(), ui::SnackKind::Warning);
    while (till.carts().size() > 1) EXPECT_TRUE(till.close_cart());
    // A single cart is left after the loop, and closing it is refused so that the till is never
    // without one.
    EXPECT_FALSE(till.close_cart());
}

TEST_F(PosScreenTest, BundleAndPromotionFiguresForAWholesaleCustomerInDollars) {
    // The wholesale prices 42 and 28 must be used; the sell prices 70 and 35 would give 20 and 10
    // dollars instead of 12 and 8.
    int64_t a = product("A", "11", {{"sell_price", 70}, {"wholesale_price", 42}});
    int64_t b = product("B", "22", {{"sell_price", 35}, {"wholesale_price", 28}});
    // The rate is the number of base currency units in one dollar, so base amounts are divided by
    // 3.5.
    call("update_exchange_rate", Json::array({"USD", 3.5}));
    call("add_promotion", Json::array({"Fixed 7", "fixed", 7, "2026-01-01", "2026-12-31", Json::array({a})}));
    call("add_promotion", Json::array({"A+B", "bundle_2", 49, "2026-01-01", "2026-12-31", Json::array({a, b})}));
    call("add_customer", Json::array(), {{"name", "Wholesaler"}, {"customer_type", "wholesale"}, {"preferred_currency", "USD"}});
    ui::pos::PosScreen& till = open_till();
    Json customer = call("get_all_customers").at(0);
    till.select_customer(customer);
    EXPECT_EQ(till.cart().currency, "USD");
    EXPECT_DOUBLE_EQ(till.exchange_rate(), 3.5);

    // Each product is added twice in turn, and the repeats merge, so four adds leave two lines
    // with a quantity of 2 each.
    for (int64_t id : {a, b, a, b}) {
        ui::pos::AddRequest request;
        request.product = id;
        ASSERT_TRUE(till.add_to_cart(request));
    }
    ASSERT_EQ(till.cart().items.size(), 2u);
    const ui::pos::CartLine& first = till.cart().items[0];
    EXPECT_DOUBLE_EQ(first.unit_price, 12);  // 42 / 3.5
    // This discount is for one piece, so a piece of A costs 12 - 2 = 10 dollars before the bundle
    // is worked out.
    EXPECT_DOUBLE_EQ(first.discount, 2);     // the fixed 7 in the base currency is 2 dollars
    EXPECT_EQ(first.promotion_name, "Fixed 7");
    EXPECT_DOUBLE_EQ(till.cart().items[1].unit_price, 8);
    ui::pos::CartTotals totals = till.totals();
    EXPECT_DOUBLE_EQ(totals.subtotal, 36);               // 2 x 10 + 2 x 8
    // One pair costs 10 + 8 = 18 dollars and the bundle price is 49 / 3.5 = 14, so a pair saves 4
    // and two pairs save 8. The total is then 36 - 8 = 28.
    EXPECT_NEAR(totals.bundle, 8, 1e-9);                 // 2 pairs x (18 - 49 / 3.5)
    EXPECT_NEAR(totals.total, 28, 1e-9);
    // The bundle saving is shared by line value. The A line is 20 of the 36 dollars, the same part
    // as 10 of 18, so it takes about 4.4444 of the 8.
    EXPECT_NEAR(till.cart().bundle.line_discounts[0], 8 * 10.0 / 18, 1e-4);
    EXPECT_EQ(till.cart().bundle.label, "A+B x2");
}

TEST_F(PosScreenTest, SwitchingTheCartCurrencyConvertsThePromotionDiscountWithThePrice) {
    int64_t a = product("A", "11", {{"sell_price", 70}});
    call("update_exchange_rate", Json::array({"USD", 3.5}));
    call("add_promotion", Json::array({"Fixed 7", "fixed", 7, "2026-01-01", "2026-12-31", Json::array({a})}));
    call("add_customer", Json::array(), {{"name", "Tourist"}, {"preferred_currency", "USD"}});
    ui::pos::PosScreen& till = open_till();
    ui::pos::AddRequest request;
    request.product = a;
    ASSERT_TRUE(till.add_to_cart(request));
    // With no customer chosen the cart is in the base currency: 70 - 7 = 63.
    EXPECT_DOUBLE_EQ(till.cart().items[0].total, 63);
    // Choosing the customer switches a cart that already has a line. The price becomes 70 / 3.5 =
    // 20 and the discount 7 / 3.5 = 2, so the total is 18. If the discount stayed at 7, the total
    // would be 13.
    till.select_customer(call("get_all_customers").at(0));
    EXPECT_DOUBLE_EQ(till.cart().items[0].unit_price, 20);
    EXPECT_DOUBLE_EQ(till.cart().items[0].discount, 2);
    EXPECT_DOUBLE_EQ(till.cart().items[0].total, 18);
}

TEST_F(PosScreenTest, LeavingTheScreenAndComingBackKeepsTheCarts) {
    product("حليب", "6221000000017");
    ui::pos::PosScreen& till = open_till();
    scan("6221000000017");
    // The second cart is empty and becomes the active one, so the checks below cover the cart
    // contents and also which cart was shown.
    ASSERT_TRUE(till.new_cart());
    context.main_layout->navigate_to("dashboard");
    EXPECT_EQ(context.main_layout->current_view(), "dashboard");
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    // Coming back shows the same till object, so the reference taken earlier is still good.
    EXPECT_EQ(context.main_layout->current_view_object(), &till);
    EXPECT_EQ(till.carts().size(), 2u);
    EXPECT_EQ(till.carts()[0].items.size(), 1u);

    // A till built again for the same window (after a logout, say) takes the carts from the window store.
    ui::pos::PosScreen rebuilt({context, "pos", [](const std::string&) {}});
    ASSERT_EQ(rebuilt.carts().size(), 2u);
    EXPECT_EQ(rebuilt.active_cart_index(), 1);
    EXPECT_EQ(rebuilt.carts()[0].items.at(0).name, "حليب");
    // Building a till can start background work, so it is finished while this local one still
    // exists.
    ui::finish_background_work();
}

TEST_F(PosScreenTest, ProductsThatNeedMoreThanAClickAskForItInTheirDialogs) {
    int64_t cheese = product("جبنة", "1", {{"sell_price", 20}, {"is_weighted", 1}, {"weight_code", "7"}});
    int64_t repair = product("تصليح", "2", {{"has_open_price", 1}, {"is_service", 1}});
    int64_t shirt = product("قميص", "3", {{"sell_price", 50}});
    // The variant has no barcode, so it is reached here through the dialog and not by a scan.
    call("add_product_variant", Json::array({shirt, "أزرق", Json(nullptr), 55}));
    int64_t phone = product("هاتف", "4", {{"sell_price", 900}, {"has_serials", 1}});
    call("add_product_serials", Json::array({phone, Json::array({"IMEI1", "IMEI2"})}));
    // With nothing in stock, adding this product offers its alternatives, of which there is one.
    int64_t empty = product("نفد", "5", {{"stock_qty", 0}});
    int64_t other = product("بديل", "6", {{"stock_qty", 9}});
    call("add_product_alternative", Json::array({empty, other}));
    ui::pos::PosScreen& till = open_till();

    // Weighed twice: two lines, never merged.
    for (const char* kg : {"0.5", "0.7"}) {
        add(till, cheese);
        QDialog* weight = open_dialog("pos_weight_dialog");
        ASSERT_NE(weight, nullptr);
        type_and_press(weight, "pos_weight_field", "abc", "pos_weight_add");  // not a number: stays open
        EXPECT_TRUE(weight->isVisible());
        // The text replaces the refused "abc" in the same dialog, and this press adds the line.
        type_and_press(weight, "pos_weight_field", kg, "pos_weight_add");
    }
    ASSERT_EQ(till.cart().items.size(), 2u);
    EXPECT_DOUBLE_EQ(till.cart().items[1].quantity, 0.7);
    EXPECT_TRUE(till.cart().items[1].is_weighted);

    add(till, repair);
    QDialog* price = open_dialog("pos_price_dialog");
    ASSERT_NE(price, nullptr);
    // A negative price is refused with a message. The dialog stays open and takes 120 on the next
    // press.
    type_and_press(price, "pos_price_field", "-3", "pos_price_add");
    EXPECT_FALSE(price->findChild<QLabel*>("pos_price_error")->text().isEmpty());
    type_and_press(price, "pos_price_field", "120", "pos_price_add");
    ASSERT_EQ(till.cart().items.size(), 3u);
    EXPECT_DOUBLE_EQ(till.cart().items[2].unit_price, 120);

    add(till, shirt);
    QDialog* variants = open_dialog("pos_variant_dialog");
    ASSERT_NE(variants, nullptr);
    // The sell price is 50 and the variant has its own name, so a choice is needed before a line
    // can be made. The line then joins both names.
    choose_row(variants, 0);
    ASSERT_EQ(till.cart().items.size(), 4u);
    EXPECT_EQ(till.cart().items[3].name, "قميص - أزرق");

    scan("IMEI2");  // a serial number scanned: that product, with the serial on its line
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.cart().items.size() == 5; }, 5000));
    EXPECT_EQ(till.cart().items[4].product_id, phone);
    EXPECT_EQ(till.cart().items[4].serial_number.value_or(""), "IMEI2");

    add(till, empty);
    QDialog* alternatives = open_dialog("pos_alternatives_dialog");
    ASSERT_NE(alternatives, nullptr);
    // The line added is the alternative; the product that ran out gets no line.
    choose_row(alternatives, 0);
    ASSERT_EQ(till.cart().items.size(), 6u);
    EXPECT_EQ(till.cart().items[5].product_id, other);
}

TEST_F(PosScreenTest, EscapeClearsTheShownCartAndTheGridKeepsItsRenderLimit) {
    // The barcodes run from 5000 to 5029, so "Item 2" has 5002 and "Item 3" has 5003.
    for (int i = 0; i < 30; ++i) product("Item " + std::to_string(i), std::to_string(5000 + i));
    // The limit is half the number of products, so the cache can be seen to hold all 30 while the
    // grid shows 15.
    db->set_setting("pos_grid_render_limit", "15");
    ui::pos::PosScreen& till = open_till();
    EXPECT_EQ(till.cache_size(), 30u);
    till.show_grid();
    EXPECT_EQ(till.grid_product_ids().size(), 15u);
    till.show_grid("Item 2");
    // "Item 2" also begins the names "Item 20" to "Item 29", so this checks that the exact name
    // comes first.
    EXPECT_EQ(till.grid_product_ids().front(), call("get_product_by_barcode", Json::array({"5002"}))["id"].get<int64_t>());
    scan("5003");
    ASSERT_EQ(till.cart().items.size(), 1u);
    // The key goes to the focused widget, as it would from a keyboard, or to the window when
    // nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);
    EXPECT_TRUE(till.cart().items.empty());
}

}  // namespace
