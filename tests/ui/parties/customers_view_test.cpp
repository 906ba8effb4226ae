// The customers screen on a real store, driven as a user would: a customer added from Ctrl+N, a credit sale,
// part collected in dollars at the store's rate, the list's balance and the statement dialog against the
// store's own statement, a collection of nothing refused before any call, and the WhatsApp number rules.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <filesystem>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/parties/customers_view.hpp"
#include "ui/parties/party_list_model.hpp"
#include "ui/parties/statement_dialog.hpp"
#include "ui/parties/whatsapp_reminder.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Runs the customers screen as admin, with the openers of pages and links replaced by lists that
// record what would have been opened. Data changes either through the store or through dialogs
// found by object name; after a direct change in the store a test calls on_reopen and settles, so
// that the list reads it. Rows are found by customer id, and select_row decides whom the next
// button acts on. The phone number cases at the end use no window and call whatsapp_number
// directly.
class CustomersViewTest : public BackofficeTest {
protected:
    void SetUp() override {
        BackofficeTest::SetUp();
        as_role("admin");
        view = dynamic_cast<ui::CustomersView*>(open_section("customers"));
        // A fatal failure in SetUp keeps the test body from running, so the tests use view without
        // checking it again.
        ASSERT_NE(view, nullptr);
        // Returning true reports the page as opened. The paths stay in order, so a test can tell
        // the receipt at index 0 from the statement at index 1.
        view->page_opener = [this](const std::string& path) {
            opened_pages.push_back(path);
            return true;
        };
        view->url_opener = [this](const QUrl& url) {
            opened_urls.push_back(url);
            return true;
        };
    }
    // Returns null both when the dialog is not there and when it has no such field. The dialog is
    // looked up at each call, so no pointer is kept to one that has closed.
    template <class T>
    T* dialog_field(const char* dialog, const char* name) {
        auto* box = view->findChild<QDialog*>(dialog);
        return box ? box->findChild<T*>(name) : nullptr;
    }
    void click(const char* button) {
        auto* found = view->findChild<QPushButton*>(button);
        // A fatal failure here leaves only this helper; the calling test goes on, which is why the
        // button's name is printed.
        ASSERT_NE(found, nullptr) << button;
        QTest::mouseClick(found, Qt::LeftButton);
        settle(view);
    }
    // Sells `amount` to the customer on their account, through the store.
    void credit_sale(int64_t customer, double amount) {
        // Adds its own product under a fixed barcode, so a test calls this at most once. For
        // credit_sale(customer, 100) one unit priced 100 is sold with 0 paid, and the whole 100
        // goes on the account.
        int64_t product = call("add_product", Json::array(),
                               {{"name", "مكنسة"}, {"barcode", "7001"}, {"category_id", nullptr}, {"unit", "قطعة"},
                                {"cost_price", 40}, {"sell_price", amount}, {"stock_qty", 10}})
                              .get<int64_t>();
        Json items = Json::array({{{"product_id", product}, {"quantity", 1}, {"unit_price", amount}}});
        call("create_invoice", Json::array(),
             {{"branch_id", 1}, {"user_id", 1}, {"customer_id", customer}, {"items", items}, {"subtotal", amount},
              {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0}, {"tax_amount", 0}, {"total", amount},
              {"paid_amount", 0}, {"payment_method", "credit"}});
    }
    int row_of(int64_t customer) {
        // Searches only the rows the model has read so far. The list comes in pages of 100, so in
        // a longer list -1 may also mean that the customer is on a later page.
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->model()->id_at(row) == customer) return row;
        return -1;
    }

    ui::CustomersView* view = nullptr;
    std::vector<std::string> opened_pages;
    std::vector<QUrl> opened_urls;
};

TEST_F(CustomersViewTest, AddSellOnCreditCollectInDollarsAndReadTheStatement) {
    // Ctrl+N from the window opens the new-customer form.
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    settle(view);
    auto* name = dialog_field<QLineEdit>("party_form", "party_name");
    ASSERT_NE(name, nullptr);
    name->insert(QString::fromUtf8("سامي الخطيب"));  // QTest types Latin keys only
    QTest::keyClicks(dialog_field<QLineEdit>("party_form", "party_phone"), "059 123 4567");
    QTest::mouseClick(dialog_field<QPushButton>("party_form", "party_save"), Qt::LeftButton);
    settle(view);
    Json stored = query("SELECT id, name, phone FROM customers");
    ASSERT_EQ(stored.size(), 1u);
    const int64_t customer = stored[0]["id"].get<int64_t>();
    // The phone is stored as typed, spaces included; whatsapp_number brings it into the form a
    // link needs.
    EXPECT_EQ(stored[0]["phone"], "059 123 4567");

    credit_sale(customer, 100);
    // The sale went straight to the store, so the screen has to read its list again before the
    // balance shows.
    view->on_reopen();
    settle(view);
    int row = row_of(customer);
    ASSERT_GE(row, 0);
    EXPECT_EQ(view->model()->index(row, ui::PartyListModel::Balance).data().toString(), ui::balance_text(100));
    EXPECT_TRUE(view->findChild<QLabel*>("parties_count")->text().endsWith("1"));

    // 10 dollars at the store's rate of 3.75.
    view->select_row(row);
    click("customers_collect");
    auto* amount = dialog_field<QLineEdit>("money_dialog", "money_amount");
    ASSERT_NE(amount, nullptr);
    QTest::keyClicks(amount, "10");
    auto* currency = dialog_field<QComboBox>("money_dialog", "money_currency");
    // Chosen by its data, not its position, so the order of the currencies does not matter.
    currency->setCurrentIndex(currency->findData("USD"));
    QTest::mouseClick(dialog_field<QPushButton>("money_dialog", "money_save"), Qt::LeftButton);
    settle(view);
    // 10 dollars at 3.75 are 37.5 in the store's currency, and 100 - 37.5 leaves 62.5.
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM customers WHERE id = ?", Json::array({customer})).get<double>(), 62.5);
    Json voucher = query("SELECT amount, currency_code, exchange_rate FROM financial_vouchers");
    ASSERT_EQ(voucher.size(), 1u);
    EXPECT_EQ(voucher[0]["currency_code"], "USD");
    ASSERT_EQ(opened_pages.size(), 1u);  // the printable receipt

    // No on_reopen here: the screen must refresh its list by itself after a collection. The row is
    // looked up again because that reload may move it.
    row = row_of(customer);
    ASSERT_GE(row, 0);
    EXPECT_EQ(view->model()->index(row, ui::PartyListModel::Balance).data().toString(), ui::balance_text(62.5));

    // The statement dialog shows what the store's statement operation returns, line by line.
    call("update_customer", Json::array({customer}), {{"name", "سامي <الخطيب> & أولاده"}});
    // The new name contains "<", ">" and "&" for the printing check below. It has to be in the
    // list before the statement is opened from the selected row.
    view->on_reopen();
    settle(view);
    view->select_row(row_of(customer));
    click("customers_statement");
    auto* dialog = view->findChild<ui::StatementDialog*>("statement_dialog");
    ASSERT_NE(dialog, nullptr);
    // Asks the store for the very dates shown in the dialog, so the comparison does not depend on
    // the dialog's default period.
    Json expected = call("get_customer_statement_report",
                         Json::array({customer, ui::utf8(dialog->findChild<QDateEdit*>("statement_from")->date().toString("yyyy-MM-dd")),
                                      ui::utf8(dialog->findChild<QDateEdit*>("statement_to")->date().toString("yyyy-MM-dd"))}));
    auto* table = dialog->findChild<QTableWidget*>("statement_table");
    // Fatal on purpose: the loop below uses the table's row numbers as indexes into the store's
    // rows.
    ASSERT_EQ(table->rowCount(), static_cast<int>(expected["rows"].size()));
    ASSERT_GE(table->rowCount(), 2);  // the sale and the collection
    for (int r = 0; r < table->rowCount(); ++r) {
        const Json& line = expected["rows"][static_cast<size_t>(r)];
        EXPECT_EQ(table->item(r, 4)->text().toDouble(), line["debit"].get<double>());
        EXPECT_EQ(table->item(r, 5)->text().toDouble(), line["credit"].get<double>());
        EXPECT_EQ(table->item(r, 6)->text().toDouble(), line["running_balance"].get<double>());
    }
    EXPECT_DOUBLE_EQ(expected["closing_balance"].get<double>(), 62.5);
    EXPECT_TRUE(dialog->findChild<QLabel*>("statement_closing")->text().contains("62.50"));

    // Printed, every stored text is escaped.
    QTest::mouseClick(dialog->findChild<QPushButton*>("statement_print"), Qt::LeftButton);
    // The receipt was the first page, so the statement is the second. There is no settle in
    // between: the page must have been opened by the time the click returns.
    ASSERT_EQ(opened_pages.size(), 2u);
    QFile page(QString::fromStdString(opened_pages[1]));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(page.readAll());
    // Both checks are needed: the first finds the escaped name, the second makes sure that the raw
    // form does not appear elsewhere in the page.
    EXPECT_TRUE(html.contains(QString::fromUtf8("سامي &lt;الخطيب&gt; &amp; أولاده")));
    EXPECT_FALSE(html.contains(QString::fromUtf8("<الخطيب>")));
    EXPECT_TRUE(html.contains("62.50"));
}

TEST_F(CustomersViewTest, CollectingNothingIsRefusedBeforeAnyCallAndTheReminderFollowsTheBalance) {
    int64_t owing = call("add_customer", Json::array(), {{"name", "مدين"}, {"phone", "0599000111"}}).get<int64_t>();
    int64_t in_credit = call("add_customer", Json::array(), {{"name", "دائن"}, {"phone", "0599000222"}}).get<int64_t>();
    // A debt raises the balance and a payment lowers it, so these two customers stand at 30 and
    // -12.
    call("add_customer_transaction", Json::array(), {{"customer_id", owing}, {"transaction_type", "debt"}, {"amount", 30}});
    call("add_customer_transaction", Json::array(), {{"customer_id", in_credit}, {"transaction_type", "payment"}, {"amount", 12}});
    view->on_reopen();
    settle(view);

    // A negative balance: green, followed by "-", no reminder.
    view->select_row(row_of(in_credit));
    EXPECT_EQ(view->model()->index(row_of(in_credit), ui::PartyListModel::Balance).data().toString(), ui::balance_text(-12));
    EXPECT_TRUE(ui::balance_text(-12).endsWith("-"));
    EXPECT_FALSE(view->findChild<QPushButton*>("customers_whatsapp")->isEnabled());

    view->select_row(row_of(owing));
    EXPECT_TRUE(view->findChild<QPushButton*>("customers_whatsapp")->isEnabled());
    click("customers_whatsapp");
    ASSERT_EQ(opened_urls.size(), 1u);
    EXPECT_EQ(opened_urls[0].host(), "wa.me");
    // The leading 0 of 0599000111 gives way to the country code 970.
    EXPECT_EQ(opened_urls[0].path(), "/970599000111");
    // The query is decoded first, so the amount is looked for in the message as the customer would
    // read it.
    EXPECT_TRUE(opened_urls[0].query(QUrl::FullyDecoded).contains("30.00"));

    click("customers_collect");
    QTest::keyClicks(dialog_field<QLineEdit>("money_dialog", "money_amount"), "0");
    QTest::mouseClick(dialog_field<QPushButton>("money_dialog", "money_save"), Qt::LeftButton);
    settle(view);
    auto* message = dialog_field<QLabel>("money_dialog", "money_message");
    ASSERT_NE(message, nullptr);  // still open
    EXPECT_EQ(message->text(), ui::pair_text("الرجاء إدخال مبلغ صحيح", "Please enter a valid amount"));
    // Neither a voucher nor a change in the balance: the zero was stopped before anything was
    // written.
    EXPECT_EQ(count("SELECT COUNT(*) FROM financial_vouchers"), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM customers WHERE id = ?", Json::array({owing})).get<double>(), 30);

    // Deactivated, the customer leaves the list and keeps its movements.
    view->findChild<QDialog*>("money_dialog")->reject();
    click("customers_deactivate");
    // Deactivating waits for a confirmation, and true accepts it; without an answer the customer
    // would stay listed.
    ASSERT_TRUE(answer_confirmation(view, true));
    settle(view);
    // Here -1 does mean that the customer has left the list, since two customers fit easily on the
    // first page.
    EXPECT_EQ(row_of(owing), -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer_transactions WHERE customer_id = ?", Json::array({owing})), 1);
}

TEST_F(CustomersViewTest, ACustomerWithoutANameIsRefusedWithTheStoresMessage) {
    // Opens the form directly and saves it with nothing typed.
    view->show_add_dialog();
    settle(view);
    QTest::mouseClick(dialog_field<QPushButton>("party_form", "party_save"), Qt::LeftButton);
    settle(view);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), 0);
    // This refusal is read from the view's snack bar, while the collection dialog shows its own in
    // a label.
    EXPECT_EQ(ui::snack_bar_for(view).text(), ui::pair_text("اسم العميل مطلوب", "The customer's name is required"));
}

TEST_F(CustomersViewTest, AMixedCollectionAgainstAnInvoiceAndTheExportOfEveryCustomer) {
    int64_t customer = call("add_customer", Json::array(), {{"name", "Nour"}, {"phone", "0599000333"}}).get<int64_t>();
    credit_sale(customer, 80);
    view->on_reopen();
    settle(view);
    view->select_row(row_of(customer));
    click("customers_mixed");
    auto* dialog = view->findChild<QDialog*>("mixed_collection_dialog");
    ASSERT_NE(dialog, nullptr);
    auto* invoice = dialog->findChild<QComboBox*>("mixed_invoice");
    ASSERT_EQ(invoice->count(), 2);  // on account, and the open sale
    // Choosing the sale instead of the account is what makes the payment refer to an invoice, as
    // checked below.
    invoice->setCurrentIndex(1);
    QTest::keyClicks(dialog->findChild<QLineEdit*>("mixed_cash"), "10");
    QTest::mouseClick(dialog->findChild<QPushButton*>("mixed_add_check"), Qt::LeftButton);
    // The click added an empty row 0. Number, bank and amount go into columns 0, 1 and 3; column 2
    // keeps what the dialog put there.
    auto* checks = dialog->findChild<QTableWidget*>("mixed_checks");
    checks->item(0, 0)->setText("C-9");
    checks->item(0, 1)->setText("Arab Bank");
    checks->item(0, 3)->setText("20");
    QTest::mouseClick(dialog->findChild<QPushButton*>("mixed_save"), Qt::LeftButton);
    settle(view);
    // 10 in cash and a check of 20 make 30, and 80 - 30 leaves 50.
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM customers WHERE id = ?", Json::array({customer})).get<double>(), 50);
    EXPECT_EQ(count("SELECT COUNT(*) FROM checks WHERE type = 'incoming' AND check_number = 'C-9'"), 1);
    EXPECT_EQ(query("SELECT reference_type FROM customer_transactions WHERE transaction_type = 'payment'")[0]["reference_type"],
              "invoice");

    // The quick return: nothing chosen is refused; one unit comes back on the customer's account.
    click("customers_quick_return");
    settle(view);  // the dialog opens once the customer's invoices are read
    auto* quick = view->findChild<QDialog*>("quick_return_dialog");
    ASSERT_NE(quick, nullptr);
    auto* lines = quick->findChild<QTableWidget*>("quick_return_lines");
    ASSERT_EQ(lines->rowCount(), 1);
    QTest::mouseClick(quick->findChild<QPushButton*>("quick_return_save"), Qt::LeftButton);
    settle(view);
    // isHidden looks at the label's own state, so the check does not depend on whether the window
    // is on screen. The dialog stays open and is used again below.
    EXPECT_FALSE(quick->findChild<QLabel*>("quick_return_message")->isHidden());
    EXPECT_EQ(count("SELECT COUNT(*) FROM returns"), 0);
    // Column 4 takes the quantity to return; one unit is all that was sold.
    lines->item(0, 4)->setText("1");
    QTest::mouseClick(quick->findChild<QPushButton*>("quick_return_save"), Qt::LeftButton);
    settle(view);
    EXPECT_EQ(count("SELECT COUNT(*) FROM returns WHERE refund_method = 'credit'"), 1) << ui::utf8(ui::snack_bar_for(view).text());
    // Only the direction is checked: a return on credit must bring the balance below the 50 left
    // after the collection.
    EXPECT_LT(scalar("SELECT balance FROM customers WHERE id = ?", Json::array({customer})).get<double>(), 50);

    const std::string target = (temp.path() / "customers.xlsx").string();
    view->setProperty("quiet_export", true);
    // Stands in for asking the user for a file, so it has to be set before export_all runs.
    view->choose_path = [&](const QString&) { return QString::fromStdString(target); };
    view->export_all(false);
    settle(view);
    EXPECT_EQ(view->property("last_export").toString().toStdString(), target);
    // file_size throws when the file does not exist, so a missing export fails the test here too.
    EXPECT_GT(std::filesystem::file_size(target), 0u);
}

TEST_F(CustomersViewTest, ALongListIsReadAPageAtATimeWithItsTotalsOnce) {
    // The recursion stops at 250, because 249 is the last value that still passes i < 250. Each
    // customer gets a balance of 2, which makes the total debt 250 * 2 = 500.
    conn().execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
                   "INSERT INTO customers (name, phone, balance) SELECT 'c' || i, '', 2 FROM n",
                   Json::array());
    view->on_reopen();
    settle(view);
    ui::PartyListModel* model = view->model();
    EXPECT_EQ(model->rowCount(), 100);
    // Only 100 rows are loaded at this point, so totals of 250 and 500 cannot have been added up
    // from the rows in the model.
    EXPECT_EQ(model->totals()["total_count"], 250);
    EXPECT_DOUBLE_EQ(model->totals()["total_debt"].get<double>(), 500);
    ASSERT_TRUE(model->canFetchMore({}));
    // Each page arrives through background work, hence a settle after each fetch. The rows grow
    // from 100 to 200 and then to 250; the last page holds only 50, and nothing more is offered.
    model->fetchMore({});
    settle(view);
    model->fetchMore({});
    settle(view);
    EXPECT_EQ(model->rowCount(), 250);
    EXPECT_EQ(model->pages_read(), 3);
    EXPECT_FALSE(model->canFetchMore({}));
    EXPECT_EQ(model->totals()["total_count"], 250);  // kept from the first page
    // A search starts again from its own first page.
    view->findChild<QLineEdit*>("parties_search")->setText("c25");
    // The search is started with the Return key after the text is set.
    QTest::keyClick(view->findChild<QLineEdit*>("parties_search"), Qt::Key_Return);
    settle(view);
    EXPECT_EQ(model->rowCount(), 2);  // c25 and c250
    // The totals now describe the search, so the 250 kept from the earlier list must have been
    // replaced.
    EXPECT_EQ(model->totals()["total_count"], 2);
}

struct PhoneCase {
    const char* phone;
    const char* country_code;
    const char* expected;  // empty: unusable
};

class WhatsappNumberTest : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(WhatsappNumberTest, FollowsThePhoneRules) {
    std::optional<std::string> number = ui::whatsapp_number(GetParam().phone, GetParam().country_code);
    // No number at all is turned into an empty string, so unusable phones can share the table with
    // usable ones.
    EXPECT_EQ(number.value_or(""), GetParam().expected);
}

// Spaces and dashes are dropped, and so is a leading "00" or "+": 00970-59-123-4567 becomes
// 970591234567. A local number loses its first 0 and gains the country code, with "none" falling
// back to 970. A number with its own code, such as +44, keeps it, and "123 456" yields no number.
INSTANTIATE_TEST_SUITE_P(Phones, WhatsappNumberTest,
                         ::testing::Values(PhoneCase{"059 123 4567", "970", "970591234567"},
                                           PhoneCase{"00970-59-123-4567", "970", "970591234567"},
                                           PhoneCase{"0591234567", "+972", "972591234567"},
                                           PhoneCase{"0591234567", "none", "970591234567"},
                                           PhoneCase{"+44 20 7946 0958", "970", "442079460958"},
                                           PhoneCase{"123 456", "970", ""},
                                           PhoneCase{"", "970", ""}));

}  // namespace
