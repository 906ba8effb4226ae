// Whole sales at the till of the demo shop, offscreen in the real window, checked in the store afterwards:
// the invoice and its lines, its balanced journal entry, the customer's balance and the drawer movement.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "store/system/demo_store.hpp"
#include "tests/ui/pos/till_fixture.hpp"
#include "ui/pos/checkout/checkout.hpp"
#include "ui/pos/checkout/printer_receipt_service.hpp"
#include "ui/pos/checkout/receipt_service.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// A receipt printer and drawer that keep what they were asked to do.
class LoopbackReceipts : public ui::pos::ReceiptService {
public:
    // The lock covers calls from worker threads. The tests read the lists without it, so they must
    // call settle() first.
    ui::pos::DeviceOutcome print_invoice(const Actor&, int64_t invoice_id) override {
        std::lock_guard lock(m_mutex);
        printed.push_back(invoice_id);
        return {};
    }
    ui::pos::DeviceOutcome open_drawer(const Actor&) override {
        std::lock_guard lock(m_mutex);
        ++drawer_kicks;
        return {};
    }
    std::vector<int64_t> printed;
    int drawer_kicks = 0;

private:
    std::mutex m_mutex;
};

// Gives each test a freshly seeded demo shop and the steps a cashier takes. A test counts the
// invoices, opens the till, fills the cart and pays; settle() then lets the background work finish
// before the store is queried. Looking at the store or the snack bar before settle() would race
// with the sale.
class CheckoutTest : public TillTest {
protected:
    void SetUp() override {
        // The base fixture comes first because the seeding needs its database. The receipt service
        // is set through a free function and not held by the fixture, so it is cleared here for
        // tests that expect no printer.
        TillTest::SetUp();
        demo = seed_demo_store(*db);
        ui::pos::set_receipt_service(nullptr);
    }
    void TearDown() override {
        // Dropped before the base fixture is torn down, because a service made by a test may be
        // built on that test's database.
        ui::pos::set_receipt_service(nullptr);
        TillTest::TearDown();
    }

    ui::pos::PosScreen& open_till(const std::string& user, const std::string& password = kDemoPassword) {
        return log_in_to_till(user, password);
    }
    // A key as the cashier presses it: to whatever holds the focus (the till, or the dialog over it).
    void press(Qt::Key key) {
        // A modal dialog takes the key ahead of the focused widget, as it would on the screen;
        // with neither, the window gets it. This is why the same F12 first opens the payment
        // dialog and then pays in it.
        QWidget* target = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                          : QApplication::focusWidget()     ? QApplication::focusWidget()
                                                            : window.get();
        QTest::keyClick(target, key);
    }
    // Runs the workers and what they hand back, twice: a sale's devices start from the sale's answer.
    void settle() {
        ui::finish_background_work();
        ui::finish_background_work();
    }
    QDialog* dialog(const char* name) {
        // Several dialogs of one name can exist under the window, such as a closed one not yet
        // deleted, so hidden ones are passed over. Null therefore means "not open", and the tests
        // use it to check that a dialog has closed.
        for (QDialog* found : window->findChildren<QDialog*>(name))
            if (found->isVisible()) return found;
        return nullptr;
    }
    void click(QWidget* parent, const char* button) {
        auto* found = parent->findChild<QPushButton*>(button);
        // A missing button fails the test but returns from this helper only; the calling test goes
        // on with its next line.
        ASSERT_NE(found, nullptr) << button;
        QTest::mouseClick(found, Qt::LeftButton);
    }
    QDialog* open_payment(ui::pos::PosScreen& till) {
        // Asks the till for the payment directly instead of pressing F12. The result may be null,
        // so callers check it before use.
        till.request_checkout(ui::pos::CheckoutAction::Pay);
        settle();
        return dialog("pos_payment_dialog");
    }
    QString snack_text() { return ui::snack_bar_for(window.get()).text(); }
    int64_t count(const std::string& sql, const Json& params = Json::array()) {
        return scalar(sql, params).get<int64_t>();
    }
    // The one invoice made since `demo_invoices` were counted.
    Json only_invoice() {
        // In SQLite a limit of -1 means no limit, so this skips the invoices counted earlier and
        // returns all the later ones. With 40 counted, the 41st row is the new sale, and a second
        // sale by mistake would show up as two rows.
        Json fresh = query("SELECT * FROM invoices ORDER BY id LIMIT -1 OFFSET ?", Json::array({demo_invoices}));
        EXPECT_EQ(fresh.size(), 1u);
        // The size check above does not stop the test, so an empty result must not be indexed.
        return fresh.empty() ? Json::object() : fresh[0];
    }
    double balance(int64_t customer) {
        return scalar("SELECT balance FROM customers WHERE id = ?", Json::array({customer})).get<double>();
    }
    Json customer_named(const std::string& name) {
        // The name only finds the id; the customer itself comes from the store call, in the form
        // the till's select_customer() takes.
        Json id = scalar("SELECT id FROM customers WHERE name = ?", Json::array({name}));
        return call("get_customer_by_id", Json::array({id}));
    }
    // The sale as the books must hold it: its lines, one balanced entry, and `cash` in the drawer.
    void expect_recorded(const Json& invoice, size_t lines, double cash) {
        int64_t id = invoice["id"].get<int64_t>();
        EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_items WHERE invoice_id = ?", Json::array({id})),
                  static_cast<int64_t>(lines));
        // The description prefix narrows the search to the automatic entry, so another entry that
        // refers to the same invoice is not counted.
        Json entry = query("SELECT total_debit, total_credit FROM journal_entries WHERE reference_type = 'invoice' "
                           "AND reference_id = ? AND description LIKE 'قيد أوتوماتيكي%'",
                           Json::array({id}));
        // Stops here when there is no entry, since the next lines index the first row.
        ASSERT_EQ(entry.size(), 1u);
        EXPECT_NEAR(entry[0]["total_debit"].get<double>(), entry[0]["total_credit"].get<double>(), 1e-4);
        // An entry of 0 against 0 would also balance, so the amount has to be above 0.
        EXPECT_GT(entry[0]["total_debit"].get<double>(), 0);
        // TOTAL gives 0.0 where SUM would give null when no row matches, so a credit sale with no
        // drawer movement compares cleanly with a cash of 0. Both reference types are added up,
        // because the money from one sale may be recorded under either.
        EXPECT_NEAR(scalar("SELECT TOTAL(amount) FROM drawer_transactions WHERE reference_id = ? AND "
                           "reference_type IN ('invoice', 'customer_collection')",
                           Json::array({id}))
                        .get<double>(),
                    cash, 1e-4);
    }
    // A cart of more than the demo holds of its first product, paid by F10.
    void sell_more_than_the_shelf_holds(ui::pos::PosScreen& till) {
        ui::pos::AddRequest request;
        request.product = call("get_product_by_barcode", Json::array({demo.cashier_barcode}))["id"];
        // Far more than the demo stock, so the sale is refused unless negative stock is allowed.
        request.quantity = 5000;
        till.add_to_cart(request);
        press(Qt::Key_F10);
        settle();
    }
    // The shown cart's total as the till computes it.
    double cart_total(ui::pos::PosScreen& till) { return till.totals().total; }

    DemoStoreSummary demo;
    // Set before the sale in each test that uses only_invoice(), which takes every invoice beyond
    // this number as new.
    int64_t demo_invoices = 0;
};

TEST_F(CheckoutTest, FastCashByF10WithoutAPrinterSellsAndSaysNothingWasPrinted) {
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    ui::pos::PosScreen& till = open_till("cashier");
    scan(demo.cashier_barcode);
    ASSERT_EQ(till.cart().items.size(), 1u);
    // Read before paying, because a finished sale empties the cart.
    double total = cart_total(till);
    press(Qt::Key_F10);
    press(Qt::Key_F10);  // the second press finds the checkout running
    settle();
    Json invoice = only_invoice();
    EXPECT_EQ(invoice["payment_method"], "cash");
    EXPECT_NEAR(invoice["paid_amount"].get<double>(), total, 1e-6);
    expect_recorded(invoice, 1, total);
    EXPECT_TRUE(till.cart().items.empty());
    EXPECT_TRUE(snack_text().contains(ui::pair_text("لم يتم إعداد طابعة", "No receipt printer")));
    // Counted again so that the second F10 is shown to have made no further invoice.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), demo_invoices + 1);
}

TEST_F(CheckoutTest, F12PressedThreeTimesMakesOneInvoiceAndPrintsItOnTheInstalledPrinter) {
    auto printer = std::make_shared<LoopbackReceipts>();
    // Installed before the till is used, so both the sale and the reprint below reach this
    // printer.
    ui::pos::set_receipt_service(printer);
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    ui::pos::PosScreen& till = open_till("cashier");
    scan(demo.cashier_barcode);
    double total = cart_total(till);
    press(Qt::Key_F12);  // opens the payment dialog
    ASSERT_NE(dialog("pos_payment_dialog"), nullptr);
    // No settle() between these two presses: the second must arrive while the first payment is
    // still running.
    press(Qt::Key_F12);  // pays cash
    press(Qt::Key_F12);  // ignored: the payment is running
    settle();
    Json invoice = only_invoice();
    expect_recorded(invoice, 1, total);
    // The id is compared as well as the number of prints, so a receipt for another invoice would
    // fail.
    EXPECT_EQ(printer->printed, std::vector<int64_t>{invoice["id"].get<int64_t>()});
    EXPECT_EQ(printer->drawer_kicks, 1);
    EXPECT_EQ(dialog("pos_payment_dialog"), nullptr);

    // Reprint goes to the same printer.
    till.request_checkout(ui::pos::CheckoutAction::Reprint);
    settle();
    EXPECT_EQ(printer->printed.size(), 2u);
}

// The workstation's own devices: with no printer set up the receipt is kept as its A4 copy and the sale says so
// in one calm line; a receipt printer that is set up and does not answer is an orange warning naming it.
TEST_F(CheckoutTest, DeviceResultsAreOneCalmLineAndAFailingPrinterIsNamed) {
    const char* home = std::getenv("HOME");
    // Copied into a string at once, because the pointer from getenv may no longer hold after
    // setenv changes the variable.
    std::string old_home = home ? home : "";
    setenv("HOME", temp.path().c_str(), 1);  // the A4 copies land in this test's folder
    ui::pos::set_receipt_service(ui::pos::make_printer_receipt_service(*db));
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    open_till("cashier");
    // The first F12 opens the payment dialog and the second pays cash in it. The number returned
    // belongs to the newest invoice, the one just made.
    auto sell_by_f12 = [&] {
        scan(demo.cashier_barcode);
        press(Qt::Key_F12);
        settle();
        press(Qt::Key_F12);
        settle();
        return query("SELECT invoice_number FROM invoices ORDER BY id DESC LIMIT 1")[0]["invoice_number"].get<std::string>();
    };
    std::string number = sell_by_f12();
    // A missing printer is no failure of the sale, so the message is of the success kind and names
    // the file by its invoice number.
    EXPECT_EQ(ui::snack_bar_for(window.get()).kind(), ui::SnackKind::Success);
    EXPECT_TRUE(snack_text().contains(ui::pair_text("محفوظ بصيغة A4: invoice_full_", "kept as A4: invoice_full_") +
                                      QString::fromStdString(number)))
        << ui::utf8(snack_text());
    EXPECT_FALSE(snack_text().contains("lp")) << ui::utf8(snack_text());
    // A default-made iterator is the end of any folder, so the distance is the number of entries:
    // exactly one copy for the one sale so far.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path() / "Documents" / "Orvessa_Exports"),
                            std::filesystem::directory_iterator()),
              1);

    db->set_setting("printer_name", "tcp:127.0.0.1:1");  // set up, and nothing listens there
    QTest::qWait(260);
    // The sale itself goes through as before; only the printing fails, so the message turns from
    // success to a warning.
    sell_by_f12();
    EXPECT_EQ(ui::snack_bar_for(window.get()).kind(), ui::SnackKind::Warning);
    EXPECT_TRUE(snack_text().contains("\"tcp:127.0.0.1:1\"")) << ui::utf8(snack_text());
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), demo_invoices + 2);  // the sales stand
    setenv("HOME", old_home.c_str(), 1);
}

TEST_F(CheckoutTest, CreditWithoutACustomerAsksForOneAndPutsTheSaleOnTheirAccount) {
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    Json sara = customer_named("سارة يوسف");
    // The balance before the sale; the customer may already owe something, so only the difference
    // is checked later.
    double owed = balance(sara["id"].get<int64_t>());
    ui::pos::PosScreen& till = open_till("cashier");
    scan(demo.cashier_barcode);
    QDialog* payment = open_payment(till);
    ASSERT_NE(payment, nullptr);
    click(payment, "pay_credit");
    settle();
    QDialog* picker = dialog("pos_customer_picker");
    ASSERT_NE(picker, nullptr);
    // Setting the text filters the list as typing would. The digits fit one customer's phone,
    // which makes row 0 the right one.
    picker->findChild<QLineEdit*>("pos_customer_search")->setText("0598");  // by phone
    auto* list = picker->findChild<QListWidget*>("pos_customer_list");
    ASSERT_EQ(list->count(), 1);
    // Taken before the click, because choosing the customer also finishes the sale and empties the
    // cart.
    double total = cart_total(till);
    // List rows are not widgets of their own, so the click goes to the viewport at the middle of
    // the row's rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    settle();
    Json invoice = only_invoice();
    EXPECT_EQ(invoice["customer_id"], sara["id"]);
    EXPECT_EQ(invoice["payment_method"], "credit");
    EXPECT_DOUBLE_EQ(invoice["paid_amount"].get<double>(), 0);
    // Nothing was paid, so the drawer must show 0 for this invoice while the journal entry still
    // carries the sale.
    expect_recorded(invoice, 1, 0);
    // The whole total is added to the account: a balance of 100 and a sale of 20 give 120.
    EXPECT_NEAR(balance(sara["id"].get<int64_t>()), owed + invoice["total"].get<double>(), 1e-4);
    EXPECT_NEAR(invoice["total"].get<double>(), total, 0.01);
}

// F12, F11, a few characters of the customer's phone, the arrows and Enter: a credit sale without the mouse.
// Escape leaves the picker and keeps the cart.
TEST_F(CheckoutTest, ACreditSaleIsFinishedFromTheKeyboardThroughThePicker) {
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    Json sara = customer_named("سارة يوسف");
    ui::pos::PosScreen& till = open_till("cashier");
    scan(demo.cashier_barcode);

    press(Qt::Key_F4);  // the till's own picker, left with Escape
    settle();
    QDialog* picker = dialog("pos_customer_picker");
    ASSERT_NE(picker, nullptr);
    // Sent to the picker's own focused widget, so the test does not depend on which window the
    // platform calls active.
    QTest::keyClick(picker->focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(dialog("pos_customer_picker"), nullptr);
    EXPECT_EQ(till.cart().items.size(), 1u);
    // Leaving the picker chooses nobody, so the credit sale below still has to ask for a customer.
    EXPECT_TRUE(till.cart().customer.is_null());

    double total = cart_total(till);
    press(Qt::Key_F12);
    settle();
    ASSERT_NE(dialog("pos_payment_dialog"), nullptr);
    press(Qt::Key_F11);
    settle();
    picker = dialog("pos_customer_picker");
    ASSERT_NE(picker, nullptr);
    auto* search = picker->findChild<QLineEdit*>("pos_customer_search");
    ASSERT_EQ(picker->focusWidget(), search);  // typing goes straight to the search
    // Two digits fit more than one phone, unlike the longer search in the mouse test, so there are
    // rows to move between.
    QTest::keyClicks(search, "05");
    auto* list = picker->findChild<QListWidget*>("pos_customer_list");
    // The wanted row is looked up because the order of the matches is not fixed here; -1 stays if
    // the name is missing and stops the test below.
    int row = -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(QString::fromStdString(sara["name"].get<std::string>()))) row = i;
    ASSERT_GE(row, 0);
    ASSERT_GT(list->count(), 1);
    ASSERT_EQ(list->currentRow(), 0);  // Enter would take the first match
    // The arrows are typed into the search box yet move the list's selection, and one Down and one
    // Up must cancel out.
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 0);
    // Starting from row 0, as many presses as the row number reach it: two for row 2.
    for (int i = 0; i < row; ++i) QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), row);
    // Enter takes the current row and completes the credit sale that F11 began, with no further
    // key.
    QTest::keyClick(search, Qt::Key_Return);
    settle();
    Json invoice = only_invoice();
    EXPECT_EQ(invoice["customer_id"], sara["id"]);
    EXPECT_EQ(invoice["payment_method"], "credit");
    EXPECT_NEAR(invoice["total"].get<double>(), total, 0.01);
    expect_recorded(invoice, 1, 0);
    EXPECT_EQ(dialog("pos_payment_dialog"), nullptr);
    EXPECT_TRUE(till.cart().items.empty());
}

// The mixed payment asks for the customer first; the cash and notes typed before come back with the dialog,
// and Enter applies the payment.
TEST_F(CheckoutTest, AMixedPaymentKeepsWhatWasTypedWhileTheCustomerIsChosen) {
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    Json sara = customer_named("سارة يوسف");
    ui::pos::PosScreen& till = open_till("cashier");
    scan(demo.cashier_barcode);
    press(Qt::Key_F12);
    settle();
    press(Qt::Key_F9);
    QDialog* mixed = dialog("pos_mixed_dialog");
    ASSERT_NE(mixed, nullptr);
    auto* cash = mixed->findChild<QLineEdit*>("pos_mixed_cash");
    ASSERT_EQ(mixed->focusWidget(), cash);
    QTest::keyClicks(cash, "1");  // replaces the selected 0
    mixed->findChild<QLineEdit*>("pos_mixed_notes")->setText("keep me");
    QTest::keyClick(cash, Qt::Key_Return);
    settle();
    // Enter has only led to the question of who the customer is; nothing may be saved until that
    // is answered.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), demo_invoices);
    QDialog* picker = dialog("pos_customer_picker");
    ASSERT_NE(picker, nullptr);
    QTest::keyClicks(picker->focusWidget(), "0598");
    QTest::keyClick(picker->focusWidget(), Qt::Key_Return);
    settle();
    // A cart without a customer id gives null here, so the comparison fails instead of throwing.
    EXPECT_EQ(till.cart().customer.value("id", Json()), sara["id"]);
    // Looked up again along with its fields, since the pointers from before the picker may belong
    // to a dialog that is gone.
    mixed = dialog("pos_mixed_dialog");
    ASSERT_NE(mixed, nullptr);
    cash = mixed->findChild<QLineEdit*>("pos_mixed_cash");
    EXPECT_EQ(cash->text(), "1");
    EXPECT_EQ(mixed->findChild<QLineEdit*>("pos_mixed_notes")->text(), "keep me");
    // The payment waits for this second Enter; choosing the customer did not apply it.
    QTest::keyClick(mixed->focusWidget(), Qt::Key_Return);
    settle();
    Json invoice = only_invoice();
    EXPECT_EQ(invoice["customer_id"], sara["id"]);
    EXPECT_EQ(invoice["payment_method"], "mixed");
    EXPECT_NEAR(invoice["paid_amount"].get<double>(), 1, 1e-6);
    EXPECT_NE(invoice["notes"].get<std::string>().find("keep me"), std::string::npos);
    // Only the 1 typed as cash reaches the drawer; the rest of the total goes to the customer's
    // account.
    expect_recorded(invoice, 1, 1);
}

TEST_F(CheckoutTest, PaymentInDollarsMustCoverTheTotalAndIsRecordedAsCashWithItsConversion) {
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    ui::pos::PosScreen& till = open_till("cashier");
    scan(demo.cashier_barcode);
    QDialog* payment = open_payment(till);
    ASSERT_NE(payment, nullptr);
    double total = ui::pos::Checkout::of(till).figures().total;
    click(payment, "pay_other_currency");
    QDialog* currency = dialog("pos_currency_dialog");
    ASSERT_NE(currency, nullptr);
    auto* choice = currency->findChild<QComboBox*>("pos_currency_choice");
    // Chosen by the item's data and not its text, which does not depend on the language shown.
    choice->setCurrentIndex(choice->findData("USD"));
    // The demo rate is 3.7 shekels to the dollar, so a total of 37 would need 10.00 dollars.
    double needed = total / 3.7;
    EXPECT_TRUE(currency->findChild<QLabel*>("pos_currency_required")->text().contains(QString::number(needed, 'f', 2)));
    auto* amount = currency->findChild<QLineEdit*>("pos_currency_amount");
    // No number, a negative amount, and one cent too little. For a needed 10.00 the last is 9.99,
    // the closest refusal at two decimals. The dialog stays open each time, so the same field is
    // used again.
    for (QString refused : {QString("abc"), QString("-3"), QString::number(needed - 0.01, 'f', 2)}) {
        amount->setText(refused);
        click(currency, "pos_currency_confirm");
        settle();
        EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), demo_invoices) << refused.toStdString();
        EXPECT_EQ(ui::snack_bar_for(window.get()).kind(), ui::SnackKind::Failure);
    }
    // At 3.7 this is worth 74.00, enough for the one product in the cart.
    amount->setText("20");
    click(currency, "pos_currency_confirm");
    settle();
    Json invoice = only_invoice();
    // The invoice records its total as paid, not the 74.00 handed over; the conversion is kept in
    // the notes. The drawer likewise gains just the total.
    EXPECT_NEAR(invoice["paid_amount"].get<double>(), total, 1e-6);
    EXPECT_NE(invoice["notes"].get<std::string>().find("20.00 USD = 74.00 ILS"), std::string::npos);
    expect_recorded(invoice, 1, total);
}

TEST_F(CheckoutTest, MixedPaymentOfCashCardAndACheckLeavesTheRestAsDebt) {
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    Json ahmad = customer_named("أحمد خليل");
    int64_t customer = ahmad["id"].get<int64_t>();
    double owed = balance(customer);
    ui::pos::PosScreen& till = open_till("cashier");
    // With the customer already on the cart, the mixed payment goes through without opening the
    // picker.
    till.select_customer(ahmad);
    // Three additions of the same product join into one line of 60, which is why a single invoice
    // line is expected below.
    for (int i = 0; i < 3; ++i) {
        ui::pos::AddRequest request;
        request.product = call("get_product_by_barcode", Json::array({demo.cashier_barcode}))["id"];
        request.quantity = 20;
        till.add_to_cart(request);
    }
    QDialog* payment = open_payment(till);
    ASSERT_NE(payment, nullptr);
    double total = ui::pos::Checkout::of(till).figures().total;
    // The parts paid below are 10, 5 and 20; the total has to exceed their sum of 35 or nothing
    // would be left as debt.
    ASSERT_GT(total, 35);
    click(payment, "pay_mixed");
    QDialog* mixed = dialog("pos_mixed_dialog");
    ASSERT_NE(mixed, nullptr);
    mixed->findChild<QLineEdit*>("pos_mixed_cash")->setText("10");
    mixed->findChild<QLineEdit*>("pos_mixed_card")->setText("5");
    mixed->findChild<QLineEdit*>("pos_check_number")->setText("4411");
    mixed->findChild<QLineEdit*>("pos_check_bank")->setText("بنك فلسطين");
    mixed->findChild<QLineEdit*>("pos_check_amount")->setText("20");
    mixed->findChild<QLineEdit*>("pos_check_due")->setText("2026-06-30");
    // Rounded to the cent as the summary shows it: a total of 69.60 leaves 34.60.
    double debt = std::round((total - 35) * 100) / 100;
    EXPECT_TRUE(mixed->findChild<QLabel*>("pos_mixed_summary")->text().contains(QString::number(debt, 'f', 2)));
    click(mixed, "pos_mixed_apply");
    settle();
    Json invoice = only_invoice();
    EXPECT_EQ(invoice["customer_id"], customer);
    EXPECT_EQ(invoice["payment_method"], "mixed");
    EXPECT_NEAR(invoice["paid_amount"].get<double>(), 35, 1e-6);
    // Of the 35 paid, only the 10 in cash moves the drawer; the card and the check must not be
    // counted there.
    expect_recorded(invoice, 1, 10);
    // The debt grows by what the three parts did not cover.
    EXPECT_NEAR(balance(customer), owed + invoice["total"].get<double>() - 35, 1e-4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM checks WHERE invoice_id = ? AND check_number = '4411'",
                    Json::array({invoice["id"]})),
              1);
}

TEST_F(CheckoutTest, AnOverpaidMixedPaymentIsRefusedAndSavesNothing) {
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    ui::pos::PosScreen& till = open_till("cashier");
    till.select_customer(customer_named("أحمد خليل"));
    scan(demo.cashier_barcode);
    QDialog* payment = open_payment(till);
    ASSERT_NE(payment, nullptr);
    click(payment, "pay_mixed");
    QDialog* mixed = dialog("pos_mixed_dialog");
    ASSERT_NE(mixed, nullptr);
    // Both ends are tried: 0 pays nothing at all and 1000 is more than the total. Each time the
    // dialog must stay open with nothing saved, which also lets the second amount go into the same
    // field.
    for (const char* cash : {"0", "1000"}) {
        mixed->findChild<QLineEdit*>("pos_mixed_cash")->setText(cash);
        click(mixed, "pos_mixed_apply");
        settle();
        EXPECT_NE(dialog("pos_mixed_dialog"), nullptr) << cash;
        EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), demo_invoices) << cash;
    }
}

TEST_F(CheckoutTest, ShortStockOffersNegativeStockToAnAdministratorWhoseNextPaymentSucceeds) {
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    ui::pos::PosScreen& till = open_till("admin");
    sell_more_than_the_shelf_holds(till);
    QDialog* offer = dialog("pos_negative_stock_offer");
    ASSERT_NE(offer, nullptr);
    // The offer appears after the store has refused the sale, so no invoice may exist at this
    // point.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), demo_invoices);
    EXPECT_EQ(till.cart().items.size(), 1u);  // kept for the retry
    click(offer, "pos_negative_stock_enable");
    settle();
    EXPECT_EQ(setting("allow_negative_stock"), "1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), demo_invoices);  // the sale is not repeated by itself
    double total = cart_total(till);
    // The setting is now on and the cart is unchanged, so the same key that failed before
    // completes the sale.
    press(Qt::Key_F10);
    settle();
    expect_recorded(only_invoice(), 1, total);
}

TEST_F(CheckoutTest, ShortStockShowsACashierTheMessageWithoutTheOffer) {
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    ui::pos::PosScreen& till = open_till("cashier");
    sell_more_than_the_shelf_holds(till);
    EXPECT_EQ(dialog("pos_negative_stock_offer"), nullptr);
    EXPECT_TRUE(snack_text().contains(ui::pair_text("مخزون غير كافٍ", "Insufficient stock")));
    // The setting has to stay off: a cashier's failed sale must not change the shop's rule.
    EXPECT_EQ(setting("allow_negative_stock"), "0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), demo_invoices);
}

TEST_F(CheckoutTest, F3SavesTheCartAsAQuotationWithoutSelling) {
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    ui::pos::PosScreen& till = open_till("cashier");
    scan(demo.cashier_barcode);
    scan(demo.carton_barcode);
    // Read before F3, since saving the quotation empties the cart.
    double subtotal = till.totals().subtotal;
    press(Qt::Key_F3);
    settle();
    Json quotations = call("get_quotations");
    ASSERT_EQ(quotations.size(), 1u);
    EXPECT_EQ(quotations[0]["items_count"], 2);
    EXPECT_NEAR(quotations[0]["subtotal"].get<double>(), subtotal, 1e-6);
    // The quotation adds the 16 percent tax to the subtotal: 50 becomes 58.
    EXPECT_NEAR(quotations[0]["total"].get<double>(), subtotal * 1.16, 1e-6);
    EXPECT_TRUE(snack_text().contains(QString::fromStdString(quotations[0]["quotation_number"].get<std::string>())));
    EXPECT_TRUE(till.cart().items.empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), demo_invoices);
}

TEST_F(CheckoutTest, TheInvoiceDiscountIsRefusedToACashierAndGivenByAManager) {
    // The manager is added before the first log-in and used once the cashier's window is gone.
    add_user("manager1", "m-pass-1", "manager");
    {
        // The block ends the life of this reference, because the window that owns the till is
        // destroyed right after it.
        ui::pos::PosScreen& till = open_till("cashier");
        scan(demo.cashier_barcode);
        click(&till, "pos_invoice_discount");
        settle();
        EXPECT_EQ(dialog("pos_discount_dialog"), nullptr);
        EXPECT_EQ(ui::snack_bar_for(window.get()).kind(), ui::SnackKind::Failure);
        EXPECT_DOUBLE_EQ(till.cart().discount_amount, 0);
    }
    // The order matters: workers finish first so that none answers to a destroyed window, then the
    // window goes, then the deletions Qt has put off are carried out, and last the user is cleared
    // so that the manager can log in.
    ui::finish_background_work();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    context.current_user.reset();
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    ui::pos::PosScreen& till = open_till("manager1", "m-pass-1");
    // The check below expects one line, so whatever the till opens with is removed first.
    till.clear_cart();
    scan(demo.carton_barcode);
    click(&till, "pos_invoice_discount");
    settle();
    QDialog* discount = dialog("pos_discount_dialog");
    ASSERT_NE(discount, nullptr);
    discount->findChild<QLineEdit*>("pos_discount_value")->setText("10");
    auto* kind = discount->findChild<QComboBox*>("pos_discount_type");
    kind->setCurrentIndex(kind->findData("percent"));
    click(discount, "pos_dialog_apply");
    // The subtotal is the figure before the invoice discount, so it can be read after the discount
    // is applied.
    double subtotal = till.totals().subtotal;
    press(Qt::Key_F10);
    settle();
    Json invoice = only_invoice();
    // The invoice stores the discount as an amount and not as the percentage typed: 10 percent of
    // 50 is stored as 5.
    EXPECT_NEAR(invoice["discount_value"].get<double>(), subtotal * 0.1, 1e-6);
    // Stored once, rounded to the cent.
    EXPECT_NEAR(invoice["total"].get<double>(), std::round(subtotal * 0.9 * 1.16 * 100) / 100, 1e-9);
    expect_recorded(invoice, 1, invoice["total"].get<double>());
}

TEST_F(CheckoutTest, RedeemedPointsLowerTheTotalAndLeaveTheCustomerWithTheSale) {
    db->set_setting("loyalty_ratio", "0");  // no points earned on this sale: only the redemption moves them
    demo_invoices = count("SELECT COUNT(*) FROM invoices");
    Json ahmad = customer_named("أحمد خليل");
    int64_t customer = ahmad["id"].get<int64_t>();
    double points = ahmad["loyalty_points"].get<double>();
    ui::pos::PosScreen& till = open_till("cashier");
    till.select_customer(ahmad);
    scan(demo.carton_barcode);
    // The total before redeeming, against which the reduction is measured.
    double before = cart_total(till);
    QDialog* payment = open_payment(till);
    ASSERT_NE(payment, nullptr);
    click(payment, "pay_use_points");
    settle();
    QDialog* redeem = dialog("pos_points_dialog");
    ASSERT_NE(redeem, nullptr);
    // One point more than the customer holds is the smallest whole number that must be refused;
    // the dialog stays open for the next try.
    redeem->findChild<QLineEdit*>("pos_points_value")->setText(QString::number(points + 1));
    click(redeem, "pos_dialog_apply");
    EXPECT_EQ(ui::snack_bar_for(window.get()).kind(), ui::SnackKind::Failure);  // more than the customer has
    // A hundred points take 10 off the total to pay, as the figures below show.
    redeem->findChild<QLineEdit*>("pos_points_value")->setText("100");
    click(redeem, "pos_dialog_apply");
    settle();
    payment = dialog("pos_payment_dialog");  // opened again with the new figures
    ASSERT_NE(payment, nullptr);
    EXPECT_NEAR(ui::pos::Checkout::of(till).figures().total, before - 10, 1e-6);
    // Pressed with the payment dialog open, so the dialog receives it and takes the reduced total
    // in cash.
    press(Qt::Key_F10);
    settle();
    Json invoice = only_invoice();
    EXPECT_NEAR(invoice["total"].get<double>(), before - 10, 1e-6);
    expect_recorded(invoice, 1, before - 10);
    Json after = call("get_customer_by_id", Json::array({customer}));
    // Read from the store again, because the copy fetched at the start still holds the old points.
    // With earning switched off, the difference is exactly the 100 redeemed.
    EXPECT_DOUBLE_EQ(after["loyalty_points"].get<double>(), points - 100);
}

}  // namespace
