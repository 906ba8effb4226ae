// The production screen on a real window and store: an order made in the new-order form and taken through its
// stages by the row buttons, a report exported, and a cancel that a cashier asks a manager to approve.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "store/access/permissions.hpp"
#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/approvals/approvals_view.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/production/production_view.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Works the production screen through its own buttons and fields and checks the result in the
// database. Each test starts with two raw materials and one product to make, and their ids are
// kept in the fixture. A click is followed by settle before the screen or the store is read,
// because the work behind a button may end later. The first test takes one order from form to
// report; the second runs a cancel through a cashier's desk and a manager's.
class ProductionViewTest : public BackofficeTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, as the products are added to the store it prepares.
        BackofficeTest::SetUp();
        flour = product("دقيق", "1001", {{"is_raw_material", 1}, {"cost_price", 2.5}, {"stock_qty", 100}});
        sugar = product("سكر", "1002", {{"is_raw_material", 1}, {"cost_price", 4}, {"stock_qty", 20}});
        cake = product("كعكة", "2001", {{"cost_price", 0}});
    }
    int64_t product(const std::string& name, const std::string& barcode, const Json& extra) {
        Json kwargs = {{"name", name}, {"barcode", barcode}, {"unit", "كغ"}, {"sell_price", 20}, {"category_id", nullptr}, {"cost_price", 0}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("add_product", Json::array(), kwargs).get<int64_t>();
    }
    std::string status_of(int64_t order) {
        return scalar("SELECT status FROM production_orders WHERE id = ?", Json::array({order})).get<std::string>();
    }
    // Stock is read from the table and not from the screen, so the checks do not depend on a
    // refresh.
    double stock(int64_t id) {
        return scalar("SELECT stock_qty FROM products WHERE id = ?", Json::array({id})).get<double>();
    }
    // The named button in the first row of the orders table.
    QPushButton* row_action(ui::BackofficeScreen* screen, const char* name) {
        auto* table = in<QTableWidget>(screen, "production_table");
        if (table->rowCount() == 0) return nullptr;
        QWidget* cell = table->cellWidget(0, table->columnCount() - 1);
        return cell ? cell->findChild<QPushButton*>(name) : nullptr;
    }
    void click_row_action(ui::BackofficeScreen* screen, const char* name) {
        // The assertion leaves this helper and not the test that called it, so a missing button is
        // reported and the test goes on.
        QPushButton* button = row_action(screen, name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
        settle(screen);
    }
    QDialog* dialog(QObject* screen, const char* name) {
        // Closed dialogs may still be children of the screen, so a null result means that none
        // with this name is showing.
        for (auto* found : screen->findChildren<QDialog*>(name))
            if (found->isVisible()) return found;
        return nullptr;
    }
    void choose(QListWidget* list, const QString& text) {
        auto items = list->findItems(text, Qt::MatchExactly);
        // The text must match one item exactly. A missing or doubled name fails here, before
        // items[0] is used.
        ASSERT_EQ(items.size(), 1) << utf8(text);
        list->setCurrentItem(items[0]);
    }
    static std::string utf8(const QString& text) { return ui::utf8(text); }
    int64_t flour = 0, sugar = 0, cake = 0;
};

TEST_F(ProductionViewTest, AnOrderIsMadeInTheFormAndTakenThroughItsStagesByTheButtons) {
    as_role("admin");
    auto* screen = open_section("production");
    ASSERT_NE(screen, nullptr);
    in<QPushButton>(screen, "production_new")->click();
    settle(screen);
    QDialog* form = dialog(screen, "production_order_dialog");
    ASSERT_NE(form, nullptr);
    auto* products = in<QListWidget>(form, "order_products");
    EXPECT_EQ(products->count(), 1);  // raw materials are not offered as the product to make
    choose(products, "كعكة");
    // The component amounts entered below are for one cake, so the order needs nine times each of
    // them.
    in<QDoubleSpinBox>(form, "order_quantity")->setValue(9);
    settle(screen);
    // The recipe is built in the form: 20/9 kg flour and 7.5/9 kg sugar a cake.
    choose(in<QListWidget>(form, "order_raw_materials"), "دقيق");
    // 2.2222 x 9 = 19.9998 kg, well within the 100 kg of flour held.
    in<QDoubleSpinBox>(form, "order_component_qty")->setValue(2.2222);
    in<QPushButton>(form, "order_add_component")->click();
    settle(screen);
    choose(in<QListWidget>(form, "order_raw_materials"), "سكر");
    in<QDoubleSpinBox>(form, "order_component_qty")->setValue(3);  // short: 27 kg needed, 20 held
    in<QPushButton>(form, "order_add_component")->click();
    settle(screen);
    EXPECT_EQ(in<QTableWidget>(form, "order_recipe_table")->rowCount(), 2);
    // The text counts one short material: the sugar is short and the flour is not.
    EXPECT_TRUE(in<QLabel>(form, "order_shortage")->text().startsWith("يوجد عجز في 1 مادة"));
    in<QPushButton>(form, "order_execute")->click();  // refused while short
    settle(screen);
    EXPECT_EQ(in<QLabel>(form, "order_error")->text(), "يوجد عجز في المواد الخام. راجع المعاينة قبل التنفيذ.");
    // 0.8333 x 9 = 7.4997 kg, which the 20 kg of sugar covers. The sugar is still the chosen
    // material, so only the amount is changed.
    in<QDoubleSpinBox>(form, "order_component_qty")->setValue(0.8333);
    in<QPushButton>(form, "order_add_component")->click();  // the sugar line takes the new quantity
    settle(screen);
    EXPECT_EQ(in<QLabel>(form, "order_shortage")->text(), "لا يوجد عجز في المواد الخام");
    in<QDoubleSpinBox>(form, "order_waste")->setValue(1);
    in<QDoubleSpinBox>(form, "order_labor")->setValue(15);
    in<QDoubleSpinBox>(form, "order_other")->setValue(5);
    // Saving as a draft closes the form and leaves the stages to the row buttons.
    in<QPushButton>(form, "order_save_draft")->click();
    settle(screen);
    EXPECT_EQ(dialog(screen, "production_order_dialog"), nullptr);

    // The store holds this one order, so the query needs no condition.
    int64_t order = scalar("SELECT id FROM production_orders").get<int64_t>();
    EXPECT_EQ(status_of(order), "draft");
    auto* table = in<QTableWidget>(screen, "production_table");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 4)->text(), "كعكة");
    EXPECT_EQ(in<QLabel>(screen, "production_fig_orders")->text(), "1");

    click_row_action(screen, "production_release");
    EXPECT_EQ(status_of(order), "released");
    // The row is built again after each step, so an action that has been done is no longer
    // offered.
    EXPECT_EQ(row_action(screen, "production_release"), nullptr);
    click_row_action(screen, "production_issue");
    EXPECT_EQ(status_of(order), "materials_issued");
    // The flour leaves the stock when materials are issued, not at completion: 100 - 19.9998 =
    // 80.0002.
    EXPECT_NEAR(stock(flour), 100 - 2.2222 * 9, 1e-9);
    click_row_action(screen, "production_complete");
    EXPECT_EQ(status_of(order), "completed");
    // All nine cakes reach the stock; the waste of 1 entered in the form is not taken off them.
    EXPECT_DOUBLE_EQ(stock(cake), 9);
    EXPECT_EQ(row_action(screen, "production_cancel"), nullptr);  // a completed order offers details only
    EXPECT_NE(row_action(screen, "production_details"), nullptr);
    // The screen completes with the product's cost updated to the order's unit cost.
    EXPECT_GT(scalar("SELECT cost_price FROM products WHERE id = ?", Json::array({cake})).get<double>(), 0);

    auto* view = dynamic_cast<ui::production::ProductionView*>(screen);
    std::filesystem::path exported = temp.path() / "variance.xlsx";
    // This replaces the question for a file name, which would otherwise wait for a user. It holds
    // a reference to the path, which must live until the export has run.
    view->choose_export_path = [&](const QString&) { return QString::fromStdString(exported.string()); };
    in<QPushButton>(screen, "production_variance")->click();
    settle(screen);
    QDialog* report = dialog(screen, "production_variance_dialog");
    ASSERT_NE(report, nullptr);
    // The report has one row for the one completed order.
    EXPECT_EQ(in<QTableWidget>(report, "production_variance_table")->rowCount(), 1);
    EXPECT_EQ(in<QTableWidget>(report, "production_accounts_table")->rowCount(), 6);
    in<QPushButton>(report, "report_export_excel")->click();
    settle(screen);
    // The test checks that the file was written, not what is in it.
    EXPECT_TRUE(std::filesystem::exists(exported));
}

TEST_F(ProductionViewTest, ACashierAsksAnAdministratorOnAnotherDeskToApproveACancel) {
    update_role_permission(*db, "cashier", "inventory_adjust", true);  // this workshop lets its cashier produce
    // The recipe says 2 kg of flour a cake, and the order below lists 10 kg for its 5 cakes.
    call("set_product_component", Json::array({cake, flour, 2}));
    // The order is made directly with its materials issued, so 10 kg of flour have already left
    // the stock and 90 remain for the cancel to build on.
    int64_t order = call("add_production_order", Json::array(),
                         {{"product_id", cake}, {"quantity", 5}, {"labor_cost", 0}, {"other_costs", 0},
                          {"components", Json::array({Json{{"id", flour}, {"qty", 10}}})},
                          {"status", "materials_issued"}})
                        .get<int64_t>();
    EXPECT_DOUBLE_EQ(stock(flour), 90);
    // The set-up calls come before the role changes; from here on the screen is used as a cashier.
    as_role("cashier");
    auto* screen = open_section("production");
    ASSERT_NE(screen, nullptr);
    click_row_action(screen, "production_cancel");
    QDialog* cancel = dialog(screen, "production_cancel_dialog");
    ASSERT_NE(cancel, nullptr);
    // Asking for approval puts a token of 32 characters in the dialog's own field. The dialog
    // stays open, and the same token is used for both tries at confirming.
    in<QPushButton>(cancel, "approval_request")->click();
    settle(screen);
    QString token = in<QLineEdit>(cancel, "approval_token")->text();
    EXPECT_EQ(token.size(), 32);
    in<QLineEdit>(cancel, "cancel_reason")->setText("الفرن معطل");
    in<QPushButton>(cancel, "cancel_confirm")->click();  // not approved yet
    settle(screen);
    // The refusal names the state of the request, and the order keeps its stage, so a request by
    // itself changes nothing.
    EXPECT_TRUE(in<QLabel>(cancel, "cancel_error")->text().contains("'pending'"));
    EXPECT_EQ(status_of(order), "materials_issued");

    // The administrator, on another workstation, sees the request and approves it.
    ui::WindowContext manager_desk;
    manager_desk.db = context.db;
    manager_desk.machine_id = "WS-MANAGER0000000002";
    manager_desk.current_user = ui::CurrentUser::from_row(query("SELECT * FROM users WHERE username = 'admin'")[0]);
    // The approvals screen is built directly on this context, without a second main window, and
    // its rows are read after settle.
    ui::ApprovalsView approvals(ui::ScreenArgs{manager_desk, "approvals", {}});
    settle(&approvals);
    auto* requests = in<QTableWidget>(&approvals, "approvals_table");
    ASSERT_EQ(requests->rowCount(), 1);
    EXPECT_EQ(requests->item(0, 0)->text(), "إلغاء أمر إنتاج");
    // The request is shown under the full name of the cashier who made it, not the name of the
    // user who is looking at it.
    EXPECT_EQ(requests->item(0, 2)->text(), "u_cashier full");
    EXPECT_TRUE(requests->item(0, 1)->text().contains("PRD-"));
    // The approve button opens a dialog for the reason, and the request is decided when that
    // dialog is confirmed.
    requests->cellWidget(0, 7)->findChild<QPushButton*>("approval_approve")->click();
    QDialog* decision = dialog(&approvals, "approval_decision_dialog");
    ASSERT_NE(decision, nullptr);
    in<QLineEdit>(decision, "decision_reason")->setText("موافق");
    in<QPushButton>(decision, "decision_confirm")->click();
    settle(&approvals);
    // The join turns the approver's id into a user name, which shows that the decision was
    // recorded for the administrator and not for the cashier.
    Json decided = query("SELECT m.status, m.reason, u.username FROM manager_approvals m JOIN users u ON u.id = "
                         "m.approved_by")[0];
    EXPECT_EQ(decided["status"], "approved");
    EXPECT_EQ(decided["username"], "admin");
    EXPECT_EQ(decided["reason"], "موافق");
    EXPECT_EQ(requests->rowCount(), 0);  // the pending list no longer shows it

    // Back at the cashier's desk the same dialog goes on with its token.
    in<QPushButton>(cancel, "cancel_confirm")->click();
    settle(screen);
    EXPECT_EQ(status_of(order), "cancelled");
    // Cancelling gives back the 10 kg that were issued, so the flour goes from 90 to 100.
    EXPECT_DOUBLE_EQ(stock(flour), 100);
    EXPECT_EQ(dialog(screen, "production_cancel_dialog"), nullptr);
    // The request moves from pending to approved and ends as consumed once the cancel has used it.
    EXPECT_EQ(scalar("SELECT status FROM manager_approvals").get<std::string>(), "consumed");
}

}  // namespace
