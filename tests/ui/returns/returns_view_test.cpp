// The returns desk on a real store: finding a sale by its receipt, a partial cash return with its stock,
// drawer and list, a refusal that changes nothing, and the arithmetic of the return total.
#include <gtest/gtest.h>

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "tests/ui/ui_fixture.hpp"
#include "ui/returns/return_figures.hpp"
#include "ui/returns/returns_view.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/common/screen.hpp"
#include "ui/common/shown_text.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Drives the returns desk through its own widgets and then checks both what the screen shows and
// what SQL reads back from the store. The fixture stocks two products, sells them for cash on one
// invoice and leaves the window on the returns view. From there a test works in the order
// find_invoice, tick, create_return: tick needs the line rows of a found sale, and create_return
// sends what is ticked. The screen works in the background, so settle has to run before anything
// is read. The parameterised suite at the end checks the return arithmetic alone, with no window
// or store.
class ReturnsViewTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        finish_first_run();
        tea = product("شاي", "6001", 20);
        sugar = product("سكر", "6002", 10);
        // 3 of tea at 10 and 2 of sugar at 4 make 30 + 8 = 38, paid in full and without a
        // customer. The quantities and refunds expected further down are worked out from these
        // numbers.
        Json items = Json::array({{{"product_id", tea}, {"quantity", 3}, {"unit_price", 10}},
                                  {{"product_id", sugar}, {"quantity", 2}, {"unit_price", 4}}});
        Json sale = {{"branch_id", 1},  {"user_id", 1},      {"customer_id", nullptr},   {"items", items},
                     {"subtotal", 38},  {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0},
                     {"tax_amount", 0}, {"total", 38},       {"paid_amount", 38},        {"payment_method", "cash"}};
        invoice_id = call("create_invoice", Json::array(), sale).get<int64_t>();
        // create_invoice answers with the id alone here, so the printed number that the searches
        // need is read from the store.
        invoice_number =
            scalar("SELECT invoice_number FROM invoices WHERE id = ?", Json::array({invoice_id})).get<std::string>();
        open_window();
        login("admin", "s3cret-Admin");
        // The founder message is closed only if it came up, so the fixture works with or without
        // it.
        if (auto* dialog = window->findChild<QDialog*>("founder_message")) dialog->reject();
        context.main_layout->navigate_to("returns");
        settle();
    }
    int64_t product(const std::string& name, const std::string& barcode, double stock) {
        Json kwargs = {{"name", name},         {"barcode", barcode}, {"category_id", nullptr}, {"unit", "قطعة"},
                       {"cost_price", 5},      {"sell_price", 10},   {"stock_qty", stock}};
        return call("add_product", Json::array(), kwargs).get<int64_t>();
    }
    // The second pass finishes work that the results of the first one may have started.
    static void settle() {
        ui::finish_background_work();
        ui::finish_background_work();
    }
    // Types the code and presses Return, so the lookup goes through the same path as a user's
    // search. The ASSERT leaves only this helper when the field is missing; the calling test
    // carries on after it.
    void find_invoice(const std::string& code) {
        auto* search = find<QLineEdit>("returns_search");
        ASSERT_NE(search, nullptr);
        search->setText(ui::qs(code));
        QTest::keyClick(search, Qt::Key_Return);
        settle();
    }
    // Ticks the row of `product_id` with `quantity` typed.
    void tick(int64_t product_id, const QString& quantity) {
        // Rows are told apart by their product_id property, not by position or label. The first
        // match is used, and a missing row is recorded as a failure instead of passing unnoticed.
        for (QWidget* row : window->findChildren<QWidget*>("return_line_row")) {
            if (row->property("product_id").toLongLong() != product_id) continue;
            row->findChild<QLineEdit*>("return_line_quantity")->setText(quantity);
            row->findChild<QCheckBox*>("return_line_tick")->setChecked(true);
            return;
        }
        ADD_FAILURE() << "no row for product " << product_id;
    }
    // Returns after the background work is drained, so the store, the message and the history list
    // can be checked right away.
    void create_return() {
        QTest::mouseClick(find<QPushButton>("create_return_button"), Qt::LeftButton);
        settle();
    }
    double stock(int64_t product_id) {
        return scalar("SELECT stock_qty FROM products WHERE id = ?", Json::array({product_id})).get<double>();
    }
    double drawer_refunds() {
        // TOTAL gives 0.0 when no row matches, where SUM would give NULL and break the conversion
        // to double. Refunds are held as negative amounts, so 24 paid out reads as -24.
        return scalar("SELECT TOTAL(amount) FROM drawer_transactions WHERE reference_type = 'return'").get<double>();
    }
    int64_t returns_count() { return scalar("SELECT COUNT(*) FROM returns").get<int64_t>(); }
    QString message() { return find<QLabel>("returns_message")->text(); }

    int64_t tea = 0;
    int64_t sugar = 0;
    int64_t invoice_id = 0;
    std::string invoice_number;
};

TEST_F(ReturnsViewTest, TheReturnBarcodeAndThePlainNumberFindTheSameSale) {
    // The same sale is looked up three times on one screen, the last time in lower case with
    // spaces around it. The row count has to stay at 2, so a new search must replace the rows of
    // the one before and not add to them.
    for (const std::string& code : {"RET-" + invoice_number, invoice_number, "  ret-" + invoice_number + " "}) {
        find_invoice(code);
        EXPECT_TRUE(find<QFrame>("returns_invoice_box")->isVisible()) << code;
        EXPECT_TRUE(find<QLabel>("returns_invoice_number")->text().endsWith(ui::qs(invoice_number))) << code;
        EXPECT_EQ(window->findChildren<QWidget*>("return_line_row").size(), 2) << code;
    }
    // Sold at 22:30 UTC on the 14th, which is 01:30 on the 15th here; read left to right inside the Arabic line.
    EXPECT_TRUE(find<QLabel>("returns_invoice_date")->text().endsWith(QString(QChar(0x2066)) + "2026-03-15 01:30" + QChar(0x2069)))
        << ui::utf8(find<QLabel>("returns_invoice_date")->text());
    // A failed search must also hide the sale found before it, or the cashier could go on to
    // return goods from the wrong invoice.
    find_invoice("INV-NOTHING-0000");
    EXPECT_FALSE(find<QFrame>("returns_invoice_box")->isVisible());
    // The variant property gives the kind of message without depending on its wording or language.
    EXPECT_EQ(find<QLabel>("returns_message")->property("variant").toString(), "error");
}

TEST_F(ReturnsViewTest, APartialCashReturnPutsStockBackPaysFromTheDrawerAndIsListed) {
    EXPECT_TRUE(find<ui::Screen>("returns_view")->isRightToLeft());
    // Both stocks are read after the sale, so the later checks measure only what the return adds.
    double tea_before = stock(tea);
    double sugar_before = stock(sugar);
    find_invoice("RET-" + invoice_number);
    // A cash sale has no customer account to credit.
    EXPECT_FALSE(find<QComboBox>("refund_method")->isEnabled());
    tick(tea, "2");
    tick(sugar, "1");
    // 2 of tea at 10 and 1 of sugar at 4 make 24, and the total already shows it before the return
    // is created.
    EXPECT_TRUE(find<QLabel>("return_total")->text().contains("24.00"));
    create_return();

    ASSERT_EQ(returns_count(), 1);
    std::string number = scalar("SELECT return_number FROM returns").get<std::string>();
    EXPECT_DOUBLE_EQ(stock(tea), tea_before + 2);
    EXPECT_DOUBLE_EQ(stock(sugar), sugar_before + 1);
    EXPECT_DOUBLE_EQ(drawer_refunds(), -24);
    EXPECT_EQ(scalar("SELECT refund_method FROM returns").get<std::string>(), "cash");
    EXPECT_TRUE(message().endsWith(ui::qs(number))) << message().toStdString();
    // A return that went through clears the sale from the screen; a refused one leaves it open.
    EXPECT_FALSE(find<QFrame>("returns_invoice_box")->isVisible());
    auto* history = find<QTableWidget>("returns_history");
    ASSERT_EQ(history->rowCount(), 1);
    EXPECT_EQ(history->item(0, 0)->text(), ui::qs(number));
    EXPECT_EQ(history->item(0, 1)->text(), ui::qs(invoice_number));
    // The direction marks are stripped first, so the bare date and time can be compared.
    EXPECT_EQ(ui::without_isolation(history->item(0, 4)->text()), "2026-03-15 01:30");  // local time

    // The return made here prints as an A4 document of its lines (until a receipt printer takes it).
    auto* view = find<ui::ReturnsView>("returns_view");
    std::vector<std::filesystem::path> opened;
    // Takes the place of whatever would open the document: it keeps the path for the checks and
    // reports success. It holds a reference to a local list, so nothing may print once this test
    // body has ended.
    view->document_opener = [&](const std::filesystem::path& path) {
        opened.push_back(path);
        return true;
    };
    ASSERT_TRUE(find<QPushButton>("print_return_button")->isVisible());
    find<QPushButton>("print_return_button")->click();
    ui::finish_background_work();
    ASSERT_EQ(opened.size(), 1u);
    // The file is named after the return number, which ties the document to the return just made.
    EXPECT_EQ(opened[0].filename().string(), "return_" + number + ".pdf");
    // The size check rules out an empty or stub document without looking into its layout.
    EXPECT_GT(std::filesystem::file_size(opened[0]), 1000u);
    std::filesystem::remove(opened[0]);

    // Found again, each row shows what is left (3 - 2 of tea, 2 - 1 of sugar) and offers that.
    find_invoice(invoice_number);
    for (QWidget* row : window->findChildren<QWidget*>("return_line_row")) {
        EXPECT_EQ(row->findChild<QLineEdit*>("return_line_quantity")->text(), "1");
        EXPECT_TRUE(row->findChild<QLabel*>("return_line_remaining")->text().endsWith(": 1"));
    }
}

TEST_F(ReturnsViewTest, ReturningMoreThanRemainsShowsTheRefusalAndChangesNothing) {
    find_invoice(invoice_number);
    // 2 of the 3 sold go back first, which leaves 1 for the second attempt to exceed.
    tick(tea, "2");
    create_return();
    ASSERT_EQ(returns_count(), 1);
    // These baselines are taken after the accepted return, so they already hold its stock and its
    // refund. The refused attempt must leave both as they are.
    double tea_before = stock(tea);
    double drawer_before = drawer_refunds();

    find_invoice("RET-" + invoice_number);
    tick(tea, "2");  // one is left
    create_return();
    EXPECT_EQ(returns_count(), 1);
    EXPECT_DOUBLE_EQ(stock(tea), tea_before);
    EXPECT_DOUBLE_EQ(drawer_refunds(), drawer_before);
    EXPECT_EQ(find<QLabel>("returns_message")->property("variant").toString(), "error");
    EXPECT_TRUE(message().contains(ui::qs("لا يمكن إرجاع كمية أكبر من المسموح"))) << message().toStdString();
    // The selection stays for the cashier to correct.
    EXPECT_TRUE(find<QFrame>("returns_invoice_box")->isVisible());
    EXPECT_EQ(find<QTableWidget>("returns_history")->rowCount(), 1);
}

TEST_F(ReturnsViewTest, ACustomersSaleIsRefundedOnTheirAccount) {
    int64_t customer = call("add_customer", Json::array({"سامي"})).get<int64_t>();
    Json items = Json::array({{{"product_id", tea}, {"quantity", 1}, {"unit_price", 10}}});
    // A credit sale with nothing paid, made while the screen is already open. The search below
    // must therefore read the store and not a list loaded earlier.
    Json sale = {{"branch_id", 1},  {"user_id", 1},      {"customer_id", customer},  {"items", items},
                 {"subtotal", 10},  {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0},
                 {"tax_amount", 0}, {"total", 10},       {"paid_amount", 0},         {"payment_method", "credit"}};
    int64_t credit_sale = call("create_invoice", Json::array(), sale).get<int64_t>();
    double balance_before =
        scalar("SELECT balance FROM customers WHERE id = ?", Json::array({customer})).get<double>();

    // This sale is found by its stored invoice_barcode, where the other tests build the code from
    // the invoice number.
    find_invoice(scalar("SELECT invoice_barcode FROM invoices WHERE id = ?", Json::array({credit_sale})).get<std::string>());
    auto* method = find<QComboBox>("refund_method");
    ASSERT_TRUE(method->isEnabled());
    // The method is picked by its data value, so the test does not depend on the label or its
    // language.
    method->setCurrentIndex(method->findData("credit"));
    tick(tea, "1");
    create_return();

    ASSERT_EQ(returns_count(), 1);
    EXPECT_EQ(scalar("SELECT refund_method FROM returns").get<std::string>(), "credit");
    // The refund of 1 tea at 10 lowers the customer's balance by 10. No cash moves, so the drawer
    // total stays at 0.
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM customers WHERE id = ?", Json::array({customer})).get<double>(),
                     balance_before - 10);
    EXPECT_DOUBLE_EQ(drawer_refunds(), 0);
    EXPECT_EQ(find<QTableWidget>("returns_history")->item(0, 2)->text(), ui::qs("سامي"));
}

TEST_F(ReturnsViewTest, TheScreenSwitchesToEnglish) {
    // The language changes while the view is open, so direction, column headings and buttons must
    // follow without visiting the screen again.
    ui::apply_language("en");
    settle();
    EXPECT_FALSE(find<ui::Screen>("returns_view")->isRightToLeft());
    EXPECT_EQ(find<QTableWidget>("returns_history")->horizontalHeaderItem(0)->text(), "Return Number");
    EXPECT_EQ(find<QPushButton>("create_return_button")->text(), "Create Return");
}

// One row of the arithmetic table. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct FiguresCase {
    const char* name;
    std::vector<ui::ReturnLineChoice> lines;
    double tax_rate;
    double gross;
};

class ReturnFiguresTest : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(ReturnFiguresTest, GrossOfTheTickedLines) {
    EXPECT_NEAR(ui::return_figures(GetParam().lines, GetParam().tax_rate).gross, GetParam().gross, 1e-9);
    // The lines handed to the store add up to the net.
    double net = 0;
    // The net is reached in two ways, as the sum of the item totals and as the figure from
    // return_figures. They must agree, or the store would record lines that differ from the amount
    // shown.
    for (const Json& item : ui::return_items(GetParam().lines)) net += item["total"].get<double>();
    EXPECT_NEAR(net, ui::return_figures(GetParam().lines, GetParam().tax_rate).net, 1e-9);
}

// The expected values by hand: 100 plus 16% tax is 116; 7 typed against 3 sold at 10 is capped to
// 30; "abc" drops its line and leaves 2 x 4 = 8; the unticked line is skipped and leaves 1.5 x 4 =
// 6; with nothing ticked the result is 0 even at a tax rate of 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnFiguresTest,
    ::testing::Values(FiguresCase{"tax_on_top", {{1, 0, 1, 100, true, "1"}}, 16, 116},
                      FiguresCase{"capped_at_sold", {{1, 0, 3, 10, true, "7"}}, 0, 30},
                      FiguresCase{"not_a_number_left_out", {{1, 0, 3, 10, true, "abc"}, {2, 0, 2, 4, true, "2"}}, 0, 8},
                      FiguresCase{"unticked_left_out", {{1, 0, 3, 10, false, "3"}, {2, 0, 1.5, 4, true, "1.5"}}, 0, 6},
                      FiguresCase{"nothing_ticked", {{1, 0, 3, 10, false, "3"}}, 16, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
