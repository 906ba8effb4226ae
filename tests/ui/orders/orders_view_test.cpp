// Order tracking and quotations on a real store in the real window: each shipping state with the buttons it
// offers, a state change, cancelling an unpaid order through a full return on the customer's account, the
// details' progress; quotations listed, converted once (the button of a converted one disabled) and printed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "tests/ui/ui_fixture.hpp"
#include "ui/orders/order_states.hpp"
#include "ui/quotations/quotations_view.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Ties what a shipping state allows to what the screens offer for it: the first test checks the
// state functions alone, the others check the buttons and labels built in the window.
// OrderScreensTest seeds one product and one customer with tax at zero. Its tests create invoices
// or quotations through the store, open the section, click a row's button, settle, and then
// compare the database with the widgets. A reload rebuilds the row widgets, so settling must come
// between a click and a check, and buttons are looked up afresh each time.
TEST(OrderStates, ActionsOfEachState) {
    struct Case {
        const char* stored;
        std::vector<std::string> actions;
    };
    // Each stored text passes through normalized_state first, so an empty state and "none" must
    // give the same actions. The vectors are compared element by element, so the order of the
    // actions counts as well as their names.
    for (const Case& c : std::vector<Case>{{"", {"start_preparing", "cancel"}},
                                           {"none", {"start_preparing", "cancel"}},
                                           {"preparing", {"ship_order", "cancel"}},
                                           {"shipped", {"deliver_and_pay", "cancel"}},
                                           {"delivered", {"return_order"}},
                                           {"cancelled", {}},
                                           {"returned", {"cancel"}}}) {
        std::vector<std::string> names;
        for (const auto& action : ui::orders::actions_for(ui::orders::normalized_state(c.stored))) names.push_back(action.name);
        EXPECT_EQ(names, c.actions) << c.stored;
    }
    // Index 0 is deliver_and_pay, the first action of "shipped" in the table above; it must carry
    // the payment flag.
    EXPECT_TRUE(ui::orders::actions_for("shipped")[0].payment_received);
    // A cancelled order counts all four steps, which is why the details dialog shows the cancelled
    // label in order_step_4.
    EXPECT_EQ(ui::orders::progress_steps("cancelled"), 4);
    EXPECT_EQ(ui::orders::progress_steps("preparing"), 2);
}

class OrderScreensTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        finish_first_run();
        // With tax at zero a total is just quantity times price, so the zero tax_rate and
        // tax_amount sent by delivery agree with the store's setting.
        db->set_setting("tax_rate", "0");
        // The stock of 40 is ample: no test here sells more than 6 bags (2 + 1 + 3 as orders, or 2
        // + 4 from quotations).
        rice = call("add_product", Json::array(),
                    {{"name", "أرز"}, {"barcode", "7001"}, {"category_id", nullptr}, {"unit", "كيس"},
                     {"cost_price", 5}, {"sell_price", 15}, {"stock_qty", 40}})
                   .get<int64_t>();
        nadia = call("add_customer", Json::array({"Nadia Haddad", "0599000111"})).get<int64_t>();
        open_window();
        login("admin", "s3cret-Admin");
        if (auto* dialog = window->findChild<QDialog*>("founder_message")) dialog->reject();
    }
    // A delivery of `quantity` bags for Nadia: unpaid on her account, or paid in cash.
    int64_t delivery(double quantity, const char* state, bool paid) {
        // Without discount or tax this one figure serves as line total, subtotal and total. For
        // example, delivery(2, "", false) sends 30 with nothing paid, and Nadia's balance becomes
        // 30.
        const double total = quantity * 15;
        Json kwargs = {{"branch_id", 1}, {"user_id", 1}, {"customer_id", nadia},
                       {"items", Json::array({{{"product_id", rice}, {"quantity", quantity}, {"unit_price", 15}, {"total", total}}})},
                       {"subtotal", total}, {"discount_type", "amount"}, {"discount_value", 0}, {"tax_rate", 0},
                       {"tax_amount", 0}, {"total", total}, {"paid_amount", paid ? total : 0.0},
                       {"payment_method", paid ? "cash" : "credit"}, {"order_type", "delivery"},
                       {"shipping_address", "رام الله - الماصيون"}, {"shipping_phone", "0599222333"}};
        // An empty state leaves the key out altogether instead of sending an empty string, so the
        // store decides what is saved.
        if (*state) kwargs["shipping_status"] = state;
        return call("create_invoice", Json::array(), kwargs).get<int64_t>();
    }
    void open(const char* section) {
        context.main_layout->navigate_to(section);
        settle();
    }
    static void settle() {
        // Several passes, because work that finishes can start more, such as the reload after a
        // state change.
        for (int i = 0; i < 4; ++i) ui::finish_background_work();
        // Rows rebuilt by a reload leave their old buttons to a deferred delete: gone before the test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTableWidget* table(const char* name) { return find<QTableWidget>(name); }
    int row_of(QTableWidget* shown, const QString& number) {
        // Rows are matched by the number in column 0, so callers need not know the sort order.
        // Cells without an item are skipped, and -1 means the number is not listed.
        for (int row = 0; row < shown->rowCount(); ++row)
            if (shown->item(row, 0) && shown->item(row, 0)->text() == number) return row;
        return -1;
    }
    std::string number_of(int64_t invoice) {
        return scalar("SELECT invoice_number FROM invoices WHERE id = ?", Json::array({invoice})).get<std::string>();
    }
    // The names of the buttons in an order's actions cell.
    std::vector<QString> buttons_of(int64_t invoice) {
        std::vector<QString> names;
        auto* cell = window->findChild<QWidget*>("order_actions_" + QString::number(invoice));
        // An order that is not listed gives an empty list, which cannot be mistaken for one
        // without further actions: that one still has order_details.
        if (!cell) return names;
        for (auto* button : cell->findChildren<QPushButton*>()) names.push_back(button->objectName());
        return names;
    }
    QPushButton* button(int64_t invoice, const char* name) {
        auto* cell = window->findChild<QWidget*>("order_actions_" + QString::number(invoice));
        // Null when the order is not listed or its state does not offer the button. The tests
        // click the result directly, so both must hold before they call this.
        return cell ? cell->findChild<QPushButton*>(name) : nullptr;
    }
    double balance() { return scalar("SELECT balance FROM customers WHERE id = ?", Json::array({nadia})).get<double>(); }

    int64_t rice = 0, nadia = 0;
};

TEST_F(OrderScreensTest, EachStateOffersItsActionsAndTheSearchIgnoresCase) {
    int64_t fresh = delivery(2, "", false);  // stored without a shipping state
    int64_t delivered = delivery(1, "delivered", true);
    int64_t preparing = delivery(3, "preparing", true);
    open("orders");
    auto* shown = table("orders_table");
    ASSERT_EQ(shown->rowCount(), 3);
    // The state in column 5 is a label set as a cell widget, not item text, hence the cast.
    auto* badge = qobject_cast<QLabel*>(shown->cellWidget(row_of(shown, ui::qs(number_of(fresh))), 5));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "قيد الانتظار");
    EXPECT_EQ(buttons_of(fresh), (std::vector<QString>{"order_details", "order_start_preparing", "order_cancel"}));
    EXPECT_EQ(buttons_of(delivered), (std::vector<QString>{"order_details", "order_return_order"}));
    EXPECT_EQ(buttons_of(preparing), (std::vector<QString>{"order_details", "order_ship_order", "order_cancel"}));
    // The third order is being prepared and counts in neither of these two figures.
    EXPECT_EQ(find<QLabel>("orders_pending_count")->text(), "1");
    EXPECT_EQ(find<QLabel>("orders_delivered_count")->text(), "1");
    // This is the shipping phone sent by delivery, not Nadia's own number. All three orders share
    // it, so it does not matter which one is in row 0.
    EXPECT_EQ(shown->item(0, 2)->text(), "0599222333");

    find<QComboBox>("orders_status")->setCurrentIndex(1);  // pending: the stored "none" counts
    EXPECT_EQ(shown->rowCount(), 1);
    // Back to all states before searching, since otherwise the filter would narrow the search
    // results as well.
    find<QComboBox>("orders_status")->setCurrentIndex(0);
    // Part of "Nadia Haddad" with the case inverted; all three orders are hers, so all three stay.
    find<QLineEdit>("orders_search")->setText("nADIA h");
    EXPECT_EQ(shown->rowCount(), 3);
    find<QLineEdit>("orders_search")->setText(ui::qs(number_of(preparing)));
    EXPECT_EQ(shown->rowCount(), 1);
    find<QLineEdit>("orders_search")->setText("nobody");
    EXPECT_EQ(shown->rowCount(), 0);
    // The list must be full again, because the button clicked next is found through the order's
    // own row.
    find<QLineEdit>("orders_search")->clear();

    button(fresh, "order_start_preparing")->click();
    settle();
    EXPECT_EQ(scalar("SELECT shipping_status FROM invoices WHERE id = ?", Json::array({fresh})), "preparing");
    EXPECT_EQ(find<QLabel>("orders_message")->text(), "تم بنجاح: قيد التجهيز");
    EXPECT_EQ(buttons_of(fresh), (std::vector<QString>{"order_details", "order_ship_order", "order_cancel"}));

    // The row is looked up again, since the reload after the state change may have moved it.
    auto* copy = shown->cellWidget(row_of(shown, ui::qs(number_of(fresh))), 0);
    ASSERT_NE(copy, nullptr);
    copy->findChild<QPushButton*>("order_copy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), ui::qs(number_of(fresh)));
    EXPECT_EQ(find<QLabel>("orders_message")->text(), "تم نسخ: " + ui::qs(number_of(fresh)));
}

TEST_F(OrderScreensTest, CancellingAnUnpaidOrderReturnsEveryLineOnTheCustomersAccount) {
    int64_t order = delivery(2, "", false);
    EXPECT_DOUBLE_EQ(balance(), 30);
    // Read after the sale has already taken its 2 bags, so a full return must raise it by exactly
    // 2.
    const double stock_before = scalar("SELECT stock_qty FROM products WHERE id = ?", Json::array({rice})).get<double>();
    open("orders");
    button(order, "order_cancel")->click();
    settle();
    EXPECT_EQ(find<QLabel>("orders_message")->text(), "✅ تم إلغاء الطلب وإرجاع الكميات");
    Json made = query("SELECT refund_method, total, reason FROM returns");
    // One return covers the whole order: 2 bags at 15 make 30. Refunded as credit, it takes the
    // balance from 30 back to 0.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]["refund_method"], "credit");
    EXPECT_DOUBLE_EQ(made[0]["total"].get<double>(), 30);
    EXPECT_EQ(made[0]["reason"], "إلغاء طلب توصيل");
    EXPECT_DOUBLE_EQ(balance(), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", Json::array({rice})).get<double>(), stock_before + 2);
    // Cancelling changes two columns, the shipping state and the invoice's own status, and both
    // are checked.
    Json states = query("SELECT shipping_status, status FROM invoices WHERE id = ?", Json::array({order}))[0];
    EXPECT_EQ(states["shipping_status"], "cancelled");
    EXPECT_EQ(states["status"], "cancelled");
    EXPECT_EQ(buttons_of(order), (std::vector<QString>{"order_details"}));

    button(order, "order_details")->click();
    settle();
    auto* dialog = window->findChild<QDialog*>("order_details_dialog");
    ASSERT_NE(dialog, nullptr);
    auto* last = dialog->findChild<QLabel*>("order_step_4");
    EXPECT_EQ(last->text(), "ملغي");  // the end state in the fourth place
    EXPECT_EQ(last->property("variant").toString(), "badge_danger");
    // The order was never prepared, yet step 2 is marked as reached, because a cancelled order
    // counts as four steps.
    EXPECT_TRUE(dialog->findChild<QLabel*>("order_step_2")->property("reached").toBool());
    dialog->reject();
}

TEST_F(OrderScreensTest, QuotationsConvertOnceAndPrint) {
    // Returns the store's answer as it is: element 0 is the quotation's id and element 1 its
    // number, as the lookups below use them.
    auto quote = [&](double quantity) {
        Json line = {{"product_id", rice}, {"quantity", quantity}, {"unit_price", 15}, {"total", quantity * 15}};
        return call("create_quotation", Json::array(),
                    {{"branch_id", 1}, {"user_id", 1}, {"customer_id", nadia}, {"items", Json::array({line})},
                     {"subtotal", quantity * 15}, {"discount_type", "amount"}, {"discount_value", 0}, {"tax_rate", 0},
                     {"tax_amount", 0}, {"total", quantity * 15}});
    };
    Json first = quote(2);
    Json second = quote(4);
    // Converted through the store before the screen opens, so the first listing holds one
    // converted and one open quotation.
    call("convert_quotation_to_invoice", Json::array({first[0], 1}));
    open("quotations");
    auto* shown = table("quotations_table");
    ASSERT_EQ(shown->rowCount(), 2);
    // Finds the button by quotation id at each call, because a reload may replace it. The
    // quotation must be listed, as a missing actions cell is not checked for.
    auto convert_of = [&](const Json& quotation) {
        return window->findChild<QWidget*>("quotation_actions_" + QString::number(quotation[0].get<int64_t>()))
            ->findChild<QPushButton*>("quotation_convert");
    };
    EXPECT_FALSE(convert_of(first)->isEnabled());
    EXPECT_TRUE(convert_of(second)->isEnabled());
    EXPECT_EQ(qobject_cast<QLabel*>(shown->cellWidget(row_of(shown, ui::qs(first[1].get<std::string>())), 5))->text(), "محول");

    convert_of(second)->click();
    settle();
    EXPECT_EQ(find<QLabel>("quotations_message")->text(), "✅ تم تحويل عرض السعر لفاتورة");
    // One invoice from the conversion in the store and one from the button.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM invoices"), 2);
    EXPECT_FALSE(convert_of(second)->isEnabled());

    find<QComboBox>("quotations_status")->setCurrentIndex(1);  // open
    // Settled after each change of filter, unlike the orders screen, whose row count is read
    // straight after the change.
    settle();
    EXPECT_EQ(shown->rowCount(), 0);
    find<QComboBox>("quotations_status")->setCurrentIndex(0);
    find<QLineEdit>("quotations_search")->setText("nadia");
    settle();
    EXPECT_EQ(shown->rowCount(), 2);

    auto* view = dynamic_cast<ui::QuotationsView*>(context.main_layout->current_view_object());
    ASSERT_NE(view, nullptr);
    std::filesystem::path printed;
    // Must be set before the print button is clicked: it records the path instead of opening the
    // file, and returning true reports success. It refers to a local variable, so it is good only
    // while this test runs.
    view->document_opener = [&](const std::filesystem::path& path) {
        printed = path;
        return true;
    };
    window->findChild<QWidget*>("quotation_actions_" + QString::number(second[0].get<int64_t>()))
        ->findChild<QPushButton*>("quotation_print")
        ->click();
    settle();
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.extension(), ".pdf");
    // A size above 1000 bytes rules out an empty file; the content of the page is not checked.
    EXPECT_GT(std::filesystem::file_size(printed), 1000u);

    window->findChild<QWidget*>("quotation_actions_" + QString::number(second[0].get<int64_t>()))
        ->findChild<QPushButton*>("quotation_details")
        ->click();
    settle();
    auto* dialog = window->findChild<QDialog*>("quotation_details_dialog");
    ASSERT_NE(dialog, nullptr);
    // The dialog is titled with the quotation's number, and its single line shows the 4 bags of
    // the second quotation.
    EXPECT_EQ(dialog->windowTitle(), ui::qs(second[1].get<std::string>()));
    auto* lines = dialog->findChild<QTableWidget*>("quotation_lines");
    ASSERT_EQ(lines->rowCount(), 1);
    EXPECT_EQ(lines->item(0, 0)->text(), "أرز");
    EXPECT_EQ(lines->item(0, 1)->text(), "4");
    dialog->reject();
}

}  // namespace
