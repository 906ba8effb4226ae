// The purchases screen on a real store, driven as a user would: a supplier added from the screen, 2 cartons
// of 12 and 5 single pieces of one product plus a serial-tracked product bought on credit (stock, serials,
// the supplier's balance and the journal entry), the supplier paid by check into the portfolio, the refusals
// with the store's words, and the fast entry dialog's keyboard.
#include <gtest/gtest.h>

#include <QComboBox>
#include <cmath>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/parties/party_list_model.hpp"
#include "ui/parties/suppliers_view.hpp"
#include "ui/purchases/fast_purchase_dialog.hpp"
#include "ui/purchases/purchase_cart.hpp"
#include "ui/purchases/purchases_view.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Gives every test the same start: an admin on the purchases screen, and two products with no
// stock, so any stock found later came from a purchase. The helpers act on widgets found by object
// name and then call settle(view), so that the checks after them read the outcome of the action.
// Expected results are read from the database as well as from the screen.
class PurchasesViewTest : public BackofficeTest {
protected:
    // The base set-up comes first because call() and open_section() rest on what it prepares. The
    // products exist before the screen is opened.
    void SetUp() override {
        BackofficeTest::SetUp();
        cola = product("كولا", "00062210", 1.5, 0, false);
        // The 12 is the number of pieces in a carton; it is what turns 2 cartons into 24 pieces of
        // stock in the first test.
        call("add_product_unit", Json::array({cola, "كرتونة 12", "16221031490016", 12, 30}));
        phone = product("هاتف نوكيا", "7700", 200, 0, true);
        as_role("admin");
        view = dynamic_cast<ui::PurchasesView*>(open_section("purchases"));
        // The cast gives null if another kind of view was opened. A fatal failure in SetUp makes
        // gtest skip the test body, so no test goes on with a null view.
        ASSERT_NE(view, nullptr);
    }
    // Adds a product through the store's own call and returns its id. The selling price is set to
    // twice the cost; the purchase figures in these tests follow from the cost.
    int64_t product(const std::string& name, const std::string& barcode, double cost, double stock, bool serials) {
        return call("add_product", Json::array(),
                    {{"name", name}, {"barcode", barcode}, {"category_id", nullptr}, {"unit", "قطعة"},
                     {"cost_price", cost}, {"sell_price", cost * 2}, {"stock_qty", stock}, {"has_serials", serials ? 1 : 0}})
            .get<int64_t>();
    }
    // The button is looked up below parent, which may be a dialog, while settling is always done
    // on the view. A failed ASSERT here leaves this helper, not the calling test.
    void click(QWidget* parent, const char* name) {
        auto* button = parent->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        settle(view);
    }
    // Works like a scanner or a typed code: the field is emptied first so that codes don't run
    // together, and Return submits the code.
    void type_code(const QString& code) {
        auto* search = view->findChild<QLineEdit*>("purchase_search");
        search->clear();
        QTest::keyClicks(search, code);
        QTest::keyClick(search, Qt::Key_Return);
        settle(view);
    }
    // The tests address a line's cells by column: 1 is the unit list, 2 minus, 3 the quantity, 4
    // plus, 5 the price and 7 the button for serials. A change in the table's column order must be
    // followed here. The widget is fetched anew on each call, so no pointer is kept while the
    // table changes.
    QWidget* line_widget(int row, int column) {
        return view->findChild<QTableWidget*>("purchase_cart")->cellWidget(row, column);
    }
    void press_in_line(int row, int column) {
        auto* button = qobject_cast<QPushButton*>(line_widget(row, column));
        ASSERT_NE(button, nullptr) << row << "," << column;
        QTest::mouseClick(button, Qt::LeftButton);
        settle(view);
    }
    // Types into a line's field and leaves it, as a user tabbing out.
    void type_into_line(int row, int column, const QString& text) {
        auto* field = qobject_cast<QLineEdit*>(line_widget(row, column));
        ASSERT_NE(field, nullptr);
        // Selecting the old text makes the typed keys replace it; otherwise "2" typed after a "1"
        // could read as 12.
        field->selectAll();
        QTest::keyClicks(field, text);
        // The focus isn't moved by the test, so the signal that leaving the field would send is
        // emitted by hand.
        emit field->editingFinished();
        settle(view);
    }
    // Goes through the screen's own form, so an empty name reaches the same refusal a user would
    // meet.
    void add_supplier(const QString& name) {
        click(view, "purchase_add_supplier");
        auto* form = view->findChild<QDialog*>("party_form");
        ASSERT_NE(form, nullptr);
        form->findChild<QLineEdit*>("party_name")->insert(name);  // QTest types Latin keys only
        QTest::mouseClick(form->findChild<QPushButton*>("party_save"), Qt::LeftButton);
        settle(view);
    }
    // Stock is counted in single pieces, whatever unit was bought.
    double stock(int64_t id) { return scalar("SELECT stock_qty FROM products WHERE id = ?", Json::array({id})).get<double>(); }
    QString snack() { return ui::snack_bar_for(view).text(); }

    ui::PurchasesView* view = nullptr;
    int64_t cola = 0, phone = 0;
};

TEST_F(PurchasesViewTest, CartonsPiecesAndSerialsBoughtOnCreditThenThePaymentByCheckReachesThePortfolio) {
    add_supplier(QString::fromUtf8("شركة المشروبات"));
    const int64_t supplier = scalar("SELECT id FROM suppliers").get<int64_t>();
    EXPECT_EQ(view->supplier_id(), supplier);  // the new supplier is chosen

    // The code stored with leading zeros is found without them; the line becomes 2 cartons.
    type_code("62210");
    ASSERT_EQ(view->cart().lines().size(), 1u);
    // Index 0 is the single piece and 1 the carton. QComboBox sends activated for a user's choice
    // and not for a change made by code, so the test sends it itself.
    emit qobject_cast<QComboBox*>(line_widget(0, 1))->activated(1);
    settle(view);
    type_into_line(0, 3, "2");
    type_code("00062210");  // the same product again: a line of single pieces
    type_into_line(1, 3, "5");
    type_code("7700");
    press_in_line(0, 4);  // the first line's plus: 3 cartons
    EXPECT_DOUBLE_EQ(view->cart().lines()[0].quantity, 3);
    press_in_line(0, 2);  // and its minus: back to 2
    ASSERT_EQ(view->cart().lines().size(), 3u);
    // The phone's line starts at 1, so one press gives 2.
    press_in_line(2, 4);  // 2 phones

    // Two phones need two serials: saving before they are entered is refused.
    click(view, "purchase_save");
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchases"), 0);
    press_in_line(2, 7);
    auto* serials = view->findChild<QDialog*>("serials_dialog");
    ASSERT_NE(serials, nullptr);
    auto fields = serials->findChildren<QLineEdit*>("serial_field");
    // One field for each phone on the line, so the quantity has to be 2 before the dialog is
    // opened.
    ASSERT_EQ(fields.size(), 2);
    QTest::keyClicks(fields[0], "IMEI-1");
    QTest::keyClicks(fields[1], "IMEI-2");
    QTest::mouseClick(serials->findChild<QPushButton*>("serials_save"), Qt::LeftButton);
    settle(view);

    auto* method = view->findChild<QComboBox*>("purchase_method");
    // Picked by its stored value, so the test depends on neither the label's language nor the
    // order of the list.
    method->setCurrentIndex(method->findData("credit"));
    click(view, "purchase_save");
    ASSERT_EQ(count("SELECT COUNT(*) FROM purchases"), 1) << ui::utf8(snack());
    EXPECT_TRUE(view->cart().empty());

    // 2 x 12 x 1.5 + 5 x 1.5 + 2 x 200 = 36 + 7.5 + 400.
    const double total = 443.5;
    // 2 cartons x 12 + 5 pieces = 29, with the two cola lines adding to the same product.
    EXPECT_DOUBLE_EQ(stock(cola), 29);
    EXPECT_DOUBLE_EQ(stock(phone), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_serials WHERE product_id = ?", Json::array({phone})), 2);
    EXPECT_DOUBLE_EQ(scalar("SELECT total FROM purchases").get<double>(), total);
    // Nothing was paid, so the supplier is owed the whole total.
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM suppliers WHERE id = ?", Json::array({supplier})).get<double>(), total);
    // A SUM without GROUP BY returns one row even when nothing matches, so it is the two amounts
    // that prove the entry was written, and their equality that it balances.
    Json entry = query("SELECT SUM(l.debit) AS debit, SUM(l.credit) AS credit FROM journal_entry_lines l "
                       "JOIN journal_entries e ON e.id = l.entry_id WHERE e.reference_type = 'purchase'");
    ASSERT_EQ(entry.size(), 1u);
    EXPECT_DOUBLE_EQ(entry[0]["debit"].get<double>(), total);
    EXPECT_DOUBLE_EQ(entry[0]["credit"].get<double>(), total);

    // Paying the supplier 100 by check: a payment voucher and an outgoing check in the portfolio.
    auto* suppliers = dynamic_cast<ui::SuppliersView*>(open_section("suppliers"));
    ASSERT_NE(suppliers, nullptr);
    ASSERT_EQ(suppliers->model()->rowCount(), 1);
    // The supplier added above is the single row; it is selected before pay() opens the dialog for
    // it.
    suppliers->select_row(0);
    suppliers->pay();
    settle(suppliers);
    auto* pay = suppliers->findChild<QDialog*>("money_dialog");
    ASSERT_NE(pay, nullptr);
    QTest::keyClicks(pay->findChild<QLineEdit*>("money_amount"), "100");
    auto* channel = pay->findChild<QComboBox*>("money_channel");
    channel->setCurrentIndex(channel->findData("check"));
    QTest::keyClicks(pay->findChild<QLineEdit*>("money_check_number"), "CHK-501");
    pay->findChild<QLineEdit*>("money_check_bank")->insert(QString::fromUtf8("بنك فلسطين"));
    QTest::mouseClick(pay->findChild<QPushButton*>("money_save"), Qt::LeftButton);
    settle(suppliers);
    // 443.5 - 100 = 343.5 is still owed, although the check itself is pending.
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM suppliers WHERE id = ?", Json::array({supplier})).get<double>(), total - 100);
    Json checks = call("get_checks", Json::array({"outgoing", "pending"}));
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]["check_number"], "CHK-501");
    EXPECT_DOUBLE_EQ(checks[0]["amount"].get<double>(), 100);
    // Column 2 holds the balance. It must show the new figure without the section being opened
    // again.
    EXPECT_EQ(suppliers->model()->index(0, 2).data().toString(), ui::balance_text(total - 100));
}

TEST_F(PurchasesViewTest, RefusalsShowTheStoresWordsAndChangeNothing) {
    // A supplier without a name.
    add_supplier("");
    EXPECT_EQ(count("SELECT COUNT(*) FROM suppliers"), 0);
    EXPECT_EQ(snack(), ui::pair_text("خطأ: ", "Error: ") + ui::pair_text("اسم المورد مطلوب", "The supplier's name is required"));
    add_supplier("Acme");

    // A negative price.
    type_code("7700");
    type_into_line(0, 5, "-3");
    // The serial is filled in so that the negative price is the one thing left to refuse; a
    // missing serial would stop the save by itself, as the first test shows.
    press_in_line(0, 7);
    auto* serials = view->findChild<QDialog*>("serials_dialog");
    QTest::keyClicks(serials->findChild<QLineEdit*>("serial_field"), "S-1");
    QTest::mouseClick(serials->findChild<QPushButton*>("serials_save"), Qt::LeftButton);
    settle(view);
    click(view, "purchase_save");
    EXPECT_TRUE(snack().contains(ui::pair_text("بيانات سطر المشتريات غير صالحة", "Every purchase line needs"))) << ui::utf8(snack());
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchases"), 0);
    EXPECT_EQ(view->cart().lines().size(), 1u);  // the screen keeps the cart

    // Paid above the total.
    type_into_line(0, 5, "10");
    view->findChild<QLineEdit*>("purchase_paid")->setText("50");
    click(view, "purchase_save");
    EXPECT_TRUE(snack().contains(ui::pair_text("لا يمكن أن يتجاوز إجمالي المشتريات", "cannot exceed the purchase total")))
        << ui::utf8(snack());
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchases"), 0);
    EXPECT_DOUBLE_EQ(stock(phone), 0);

    // Minus on a line of 1 removes it.
    press_in_line(0, 2);
    EXPECT_TRUE(view->cart().empty());
}

TEST_F(PurchasesViewTest, TheFastEntryIsDrivenByTheKeyboardAlone) {
    add_supplier("Acme");
    // Shares a word with the first cola's name, so that one search gives two results to move
    // between.
    int64_t light = product("كولا لايت", "00062211", 1.6, 0, false);
    click(view, "purchase_fast");
    auto* dialog = view->findChild<ui::FastPurchaseDialog*>("fast_purchase_dialog");
    ASSERT_NE(dialog, nullptr);
    auto* search = dialog->findChild<QLineEdit*>("fast_search");
    search->insert(QString::fromUtf8("كولا"));  // QTest types Latin keys only
    settle(view);
    ASSERT_EQ(dialog->findChild<QListWidget*>("fast_results")->count(), 2);
    EXPECT_EQ(dialog->highlighted(), 0);
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(dialog->highlighted(), 1);
    QTest::keyClick(search, Qt::Key_Down);  // past the last: back to the first
    EXPECT_EQ(dialog->highlighted(), 0);
    QTest::keyClick(search, Qt::Key_Up);  // and before the first: the last
    EXPECT_EQ(dialog->highlighted(), 1);
    // From the last result, index 1, back to index 0, which Return then chooses.
    QTest::keyClick(search, Qt::Key_Up);
    QTest::keyClick(search, Qt::Key_Return);

    // A quantity of 0 is refused by the dialog; then 24 at 1.25, Enter moving from quantity to cost.
    auto* quantity = dialog->findChild<QLineEdit*>("fast_quantity");
    auto* cost = dialog->findChild<QLineEdit*>("fast_cost");
    quantity->selectAll();
    QTest::keyClicks(quantity, "0");
    // Return in the quantity moves on to the cost, and Return in the cost tries to add the line.
    // The refusal therefore appears after the second key.
    QTest::keyClick(quantity, Qt::Key_Return);
    QTest::keyClick(cost, Qt::Key_Return);
    EXPECT_EQ(dialog->findChild<QLabel*>("fast_message")->text(), ui::pair_text("⚠️ قيم غير صالحة", "⚠️ Invalid values"));
    EXPECT_TRUE(dialog->cart().empty());
    quantity->selectAll();
    QTest::keyClicks(quantity, "24");
    QTest::keyClick(quantity, Qt::Key_Return);
    cost->selectAll();
    QTest::keyClicks(cost, "1.25");
    QTest::keyClick(cost, Qt::Key_Return);
    ASSERT_EQ(dialog->cart().lines().size(), 1u);
    QTest::keyClicks(dialog->findChild<QLineEdit*>("fast_paid"), "10");
    // The dialog keeps a cart of its own and saves from it: 24 x 1.25 = 30, with 10 paid.
    click(dialog, "fast_save");
    ASSERT_EQ(count("SELECT COUNT(*) FROM purchases"), 1) << ui::utf8(snack());
    Json purchase = query("SELECT total, paid_amount, payment_method FROM purchases")[0];
    EXPECT_DOUBLE_EQ(purchase["total"].get<double>(), 30);
    EXPECT_DOUBLE_EQ(purchase["paid_amount"].get<double>(), 10);
    // No method was chosen in the dialog, so cash is its default.
    EXPECT_EQ(purchase["payment_method"], "cash");
    // The two stocks are added because the test doesn't fix which cola is listed first; 24 pieces
    // must have reached one of them or the other.
    EXPECT_DOUBLE_EQ(stock(cola) + stock(light), 24);
}

TEST_F(PurchasesViewTest, APurchasePaidByCheckPutsItsCheckInThePortfolioAndNoneWithoutItsDetails) {
    add_supplier("Acme");
    auto* method = view->findChild<QComboBox*>("purchase_method");
    auto* paid = view->findChild<QLineEdit*>("purchase_paid");
    // Chosen without filling the check's form: the purchase is saved, no check is recorded.
    type_code("00062210");
    // Setting the index alone doesn't send activated, so both steps are needed to stand for a
    // user's choice, which opens the check's form.
    method->setCurrentIndex(2);
    emit method->activated(2);
    settle(view);
    view->findChild<QDialog*>("outgoing_check_dialog")->reject();
    // One piece costs 1.5, so paying 1 leaves 0.5 owed. The last check of the test counts on that
    // remainder.
    paid->setText("1");
    click(view, "purchase_save");
    ASSERT_EQ(count("SELECT COUNT(*) FROM purchases"), 1) << ui::utf8(snack());
    EXPECT_EQ(count("SELECT COUNT(*) FROM checks"), 0);

    type_code("00062210");
    // The first save emptied the cart, so the new line is row 0 again.
    type_into_line(0, 3, "40");
    // Choosing the same method again must bring the form back, after it was dismissed for the
    // first purchase.
    emit method->activated(2);
    settle(view);
    auto* form = view->findChild<QDialog*>("outgoing_check_dialog");
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->findChild<QPushButton*>("check_save"), Qt::LeftButton);  // no number: stays open
    EXPECT_TRUE(form->isVisible());
    QTest::keyClicks(form->findChild<QLineEdit*>("check_number"), "OUT-77");
    QTest::keyClicks(form->findChild<QLineEdit*>("check_bank"), "Bank of Palestine");
    QTest::mouseClick(form->findChild<QPushButton*>("check_save"), Qt::LeftButton);
    settle(view);
    paid->setText("60");
    click(view, "purchase_save");
    ASSERT_EQ(count("SELECT COUNT(*) FROM purchases"), 2) << ui::utf8(snack());
    // The join keeps checks tied to a purchase. One row means the second purchase has its check
    // and the first still has none.
    Json check = query("SELECT c.check_number, c.amount, c.type, c.status, c.payee_name, p.purchase_number, c.notes "
                       "FROM checks c JOIN purchases p ON p.id = c.purchase_id");
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(check[0]["check_number"], "OUT-77");
    // The test enters no amount in the check's form; the 60 comes from the paid field.
    EXPECT_DOUBLE_EQ(check[0]["amount"].get<double>(), 60);
    EXPECT_EQ(check[0]["type"], "outgoing");
    EXPECT_EQ(check[0]["payee_name"], "Acme");
    EXPECT_EQ(check[0]["notes"].get<std::string>(), "مشتريات رقم " + check[0]["purchase_number"].get<std::string>());
    // The supplier owes nothing back: 40 x 1.5 = 60 paid in full, 1.5 - 1 left from the first purchase.
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM suppliers").get<double>(), 0.5);
}

// Tests the cart's arithmetic alone, with no screen or store.
TEST(PurchaseCartTest, UnitsPricesAndTotalsAddUpAsTheStoreReceivesThem) {
    ui::PurchaseCart cart;
    // A cost with four decimals, so that amounts don't fall on whole cents: 5 x 0.8333 = 4.1665.
    Json cola = {{"id", 1}, {"name", "cola"}, {"unit", "piece"}, {"cost_price", 0.8333}};
    // The product's own unit comes first, followed by the listed ones, so the carton has index 1.
    std::vector<ui::PurchaseUnit> units = ui::PurchaseCart::units_of(cola, Json::array({{{"unit_name", "carton"}, {"quantity_per_unit", 12}}}));
    ASSERT_EQ(units.size(), 2u);
    // The result is the line's index, used below to reach the carton line.
    size_t cartons = cart.add(cola, units, 2, 1, 10.0);  // 2 cartons at 10
    // Without a unit or a price, the line takes unit 0 and the product's cost. A different unit
    // keeps it apart from the cartons.
    cart.add(cola, units, 5);                            // 5 pieces at the cost
    cart.add(cola, units, 1, 1);                         // one more carton joins the carton line
    EXPECT_DOUBLE_EQ(cart.lines()[cartons].quantity, 3);
    cart.set_quantity(cartons, -4);                      // 0 or less counts as 1
    EXPECT_DOUBLE_EQ(cart.lines()[cartons].quantity, 1);
    cart.set_quantity(cartons, 2);
    Json items = cart.items();
    double sum = 0;
    for (const Json& item : items) {
        // The items are what the store receives, in pieces: 2 cartons become a quantity of 24. The
        // price of a piece has to reproduce the line's total to within half a cent, which leaves
        // room for rounding.
        EXPECT_NEAR(item["quantity"].get<double>() * item["unit_price"].get<double>(), item["total"].get<double>(), 0.005);
        sum += item["total"].get<double>();
    }
    EXPECT_DOUBLE_EQ(items[0]["quantity"].get<double>(), 24);
    EXPECT_NEAR(sum, cart.subtotal(), 1e-9);
    // The tax is rounded to the cent: a subtotal of 24.17 would give 386.72, rounded to 387, hence
    // 3.87.
    EXPECT_DOUBLE_EQ(cart.tax(16), std::round(cart.subtotal() * 16) / 100);
    // In dollars at 3.75 the same lines cost 3.75 times less.
    EXPECT_NEAR(cart.subtotal(3.75), cart.subtotal() / 3.75, 0.01);
}

}  // namespace
