// The main window: the menu per role and workstation, shortcuts, responsive rules, the screen cache.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "i18n/language.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/shell/assistant_dialog.hpp"
#include "ui/shell/placeholder_screen.hpp"
#include "ui/common/snack_bar.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Answers every alert check with the same alerts, one of them twice.
class RepeatingAlertsAssistant : public ui::AssistantService {
public:
    bool configured() const override { return true; }
    std::string ask(const std::string& text) override { return "noted: " + text; }
    std::vector<ui::AssistantAlert> get_proactive_alerts(int) override {
        return {{"low-stock-7", "Low stock: item 7", "warning"},
                {"expiry-3", "Batch 3 expires today", "critical"},
                {"low-stock-7", "Low stock: item 7", "warning"},
                {"", "An alert without a key is never shown", "warning"}};
    }
};

class MainWindowTest : public ShellTest {
protected:
    ui::MainLayout& main_as(const std::string& role, const std::string& machine = "WS-TEST000000000001") {
        finish_first_run();
        if (role != "admin") add_user("u_" + role, "pw-" + role, role);
        open_window(machine);
        if (role == "admin") {
            login("admin", "s3cret-Admin");
        } else {
            login("u_" + role, "pw-" + role);
        }
        close_founder_message();
        return *context.main_layout;
    }
    void close_founder_message() {
        if (auto* dialog = window->findChild<QDialog*>("founder_message")) dialog->reject();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.get(), static_cast<Qt::Key>(key), modifiers);
    }
};

}  // namespace

TEST_F(MainWindowTest, ACashierSeesExactlyTheCashierSections) {
    ui::MainLayout& main = main_as("cashier");
    std::vector<std::string> expected = {"dashboard", "pos",     "quick_orders", "quotations", "orders",
                                         "returns",   "cash_drawer", "products", "categories", "customers",
                                         "debts",     "accounting_ai", "ai_reports", "gemini_assistant", "tutorial",
                                         "about"};
    EXPECT_EQ(main.menu_keys(), expected);
}

TEST_F(MainWindowTest, F5DoesNothingForACashierAndOpensSettingsForAnAdministrator) {
    ui::MainLayout& cashier = main_as("cashier");
    press(Qt::Key_F5);
    EXPECT_EQ(cashier.current_view(), "dashboard");
    press(Qt::Key_F3);
    EXPECT_EQ(cashier.current_view(), "customers");
    EXPECT_EQ(context.current_view, "customers");

    cashier.logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->route() == "/login"; }, 3000));
    login("admin", "s3cret-Admin");
    close_founder_message();
    press(Qt::Key_F5);
    EXPECT_EQ(context.main_layout->current_view(), "settings");
}

TEST_F(MainWindowTest, ASectionSwitchedOffByConfigurationLeavesTheMenuAndItsShortcut) {
    db->set_setting("remote_section_reports_enabled", "0");
    db->set_setting("remote_section_customers_enabled", "Yes");
    ui::MainLayout& main = main_as("admin");
    EXPECT_FALSE(main.menu_contains("reports"));
    EXPECT_TRUE(main.menu_contains("customers"));
    press(Qt::Key_F4);
    EXPECT_EQ(main.current_view(), "dashboard");
    main.navigate_to("reports");
    EXPECT_EQ(main.current_view(), "dashboard");
    EXPECT_EQ(ui::snack_bar_for(window.get()).text(), QString::fromUtf8("هذا القسم غير مفعل حالياً"));
}

TEST_F(MainWindowTest, TheSecondWorkstationWaitsForApprovalUnlessTheUserIsAnAdministrator) {
    call("register_device", Json::array({"WS-FIRST00000000001", "Counter 1"}));
    ui::MainLayout& main = main_as("cashier", "WS-SECOND0000000002");
    EXPECT_TRUE(main.awaiting_approval());
    EXPECT_TRUE(window->findChild<QWidget*>("approval_screen"));
    EXPECT_EQ(window->findChild<QLabel*>("machine_id")->text(), "WS-SECOND0000000002");
    EXPECT_FALSE(window->findChild<QPushButton*>("activate_primary"));  // another workstation is the primary
    press(Qt::Key_F3);
    EXPECT_TRUE(main.awaiting_approval());

    QTest::mouseClick(window->findChild<QPushButton*>("recheck_status"), Qt::LeftButton);
    EXPECT_TRUE(main.awaiting_approval());
    call("update_device_permissions", Json::array({"WS-SECOND0000000002", {{"is_authorized", 1}}}));
    QTest::mouseClick(window->findChild<QPushButton*>("recheck_status"), Qt::LeftButton);
    EXPECT_FALSE(main.awaiting_approval());
    EXPECT_EQ(main.current_view(), "dashboard");
    // Approved with can_pos only: the inventory sections stay hidden for a cashier.
    EXPECT_FALSE(main.menu_contains("products"));
    EXPECT_TRUE(main.menu_contains("pos"));
}

TEST_F(MainWindowTest, AnAdministratorOnAnUnapprovedWorkstationGetsTheMenu) {
    call("register_device", Json::array({"WS-FIRST00000000001", "Counter 1"}));
    ui::MainLayout& main = main_as("admin", "WS-SECOND0000000002");
    EXPECT_FALSE(main.awaiting_approval());
    EXPECT_TRUE(main.menu_contains("settings"));
}

TEST_F(MainWindowTest, NarrowingBelow1100CollapsesTheSidebarAndWideningKeepsItCollapsed) {
    ui::MainLayout& main = main_as("admin");
    window->resize(1300, 820);
    QCoreApplication::processEvents();
    EXPECT_FALSE(main.sidebar_collapsed());
    EXPECT_TRUE(main.date_chip_visible());

    window->resize(1050, 820);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.sidebar_collapsed());
    EXPECT_FALSE(main.date_chip_visible());
    EXPECT_EQ(window->findChild<QWidget*>("sidebar")->width(), 64);

    window->resize(1400, 820);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.sidebar_collapsed());
    EXPECT_TRUE(main.date_chip_visible());
}

TEST_F(MainWindowTest, ProductsIsReusedAndReopenedWhileOrdersIsBuiltOnEveryVisit) {
    ui::MainLayout& main = main_as("admin");
    main.navigate_to("products");
    ui::Screen* products = main.current_view_object();
    ASSERT_TRUE(products);
    main.navigate_to("orders");
    main.navigate_to("products");
    EXPECT_EQ(main.current_view_object(), products);
    EXPECT_EQ(main.screens_built("products"), 1);
    // Another cached section: the same screen comes back, built once.
    main.navigate_to("quick_orders");
    QObject* quick_orders = main.current_view_object();
    ASSERT_TRUE(quick_orders);
    main.navigate_to("orders");
    main.navigate_to("quick_orders");
    EXPECT_EQ(main.current_view_object(), quick_orders);
    EXPECT_EQ(main.screens_built("quick_orders"), 1);

    main.navigate_to("orders");
    main.navigate_to("dashboard");
    main.navigate_to("orders");
    EXPECT_EQ(main.screens_built("orders"), 4);
    main.navigate_to("orders");  // already shown: reopened, not rebuilt
    EXPECT_EQ(main.screens_built("orders"), 4);
}

TEST_F(MainWindowTest, ClickingAnEntryFarDownTheMenuKeepsTheMenuWhereItWas) {
    main_as("admin");
    window->resize(1300, 600);  // shorter than the administrator's menu
    QCoreApplication::processEvents();
    auto* menu = window->findChild<QScrollArea*>("menu_scroll");
    ASSERT_TRUE(menu);
    QScrollBar* bar = menu->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    int scrolled = bar->value();
    auto* entry = window->findChild<QToolButton*>("menu_audit");
    ASSERT_TRUE(entry);
    QTest::mouseClick(entry, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old menu goes
    EXPECT_EQ(context.main_layout->current_view(), "audit");
    menu = window->findChild<QScrollArea*>("menu_scroll");  // the menu was made anew around the open section
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->verticalScrollBar()->value() == scrolled; }, 2000))
        << menu->verticalScrollBar()->value() << " != " << scrolled;
}

TEST_F(MainWindowTest, CtrlSWithoutASaveShortcutSaysThatSavingIsAutomatic) {
    main_as("admin");
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ui::snack_bar_for(window.get()).text(), QString::fromUtf8("💾 يتم الحفظ تلقائياً"));
    EXPECT_EQ(ui::snack_bar_for(window.get()).kind(), ui::SnackKind::Info);
}

TEST_F(MainWindowTest, EnglishMakesTheMainWindowLeftToRightWithEnglishMenuTexts) {
    db->set_setting("language", "en");
    ui::MainLayout& main = main_as("admin");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    auto* entry = window->findChild<QWidget*>("menu_dashboard");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->property("text").toString().endsWith("Dashboard"));
    main.navigate_to("audit");
    EXPECT_EQ(window->findChild<QLabel*>("header_title")->text(), "Audit Log");
}

TEST_F(MainWindowTest, TheFounderMessageFollowsEveryLoginAndIsMarkedSeen) {
    finish_first_run();
    open_window();
    login("admin", "s3cret-Admin");
    auto* dialog = window->findChild<QDialog*>("founder_message");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->findChild<QPushButton*>("founder_continue"), Qt::LeftButton);
    Json admin_id = query("SELECT id FROM users WHERE username = 'admin'")[0]["id"];
    EXPECT_EQ(call("has_user_seen_message", Json::array({admin_id, "founder_story_v1"})), Json(true));
    EXPECT_FALSE(context.show_founder_message_on_main);
}

TEST_F(MainWindowTest, ProactiveAlertsCountAsUnreadOnceEachUntilTheQuickAssistantOpens) {
    db->set_setting("gemini_enabled", "1");
    context.assistant = std::make_shared<RepeatingAlertsAssistant>();
    ui::MainLayout& main = main_as("admin");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            ui::finish_background_work();
            return main.assistant_unread() > 0;
        },
        5000));
    EXPECT_EQ(main.assistant_unread(), 2);
    EXPECT_EQ(ui::snack_bar_for(window.get()).text(), "Batch 3 expires today");
    EXPECT_EQ(ui::snack_bar_for(window.get()).kind(), ui::SnackKind::Failure);
    auto* button = window->findChild<QToolButton*>("assistant_button");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->toolTip().endsWith("(2)"));

    main.open_quick_assistant();
    EXPECT_EQ(main.assistant_unread(), 0);
    ASSERT_TRUE(main.assistant_dialog());
    EXPECT_TRUE(main.assistant_dialog()->isVisible());
    EXPECT_FALSE(button->toolTip().contains('('));
}

TEST_F(MainWindowTest, WhileTheAssistantIsSwitchedOffThereIsNoButtonAndNoAlert) {
    context.assistant = std::make_shared<RepeatingAlertsAssistant>();
    ui::MainLayout& main = main_as("admin");
    EXPECT_FALSE(window->findChild<QToolButton*>("assistant_button"));
    QTest::qWait(50);  // the first check runs from the event loop
    ui::finish_background_work();
    EXPECT_EQ(main.assistant_unread(), 0);
    EXPECT_FALSE(ui::snack_bar_for(window.get()).isVisible());
}
