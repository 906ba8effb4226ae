// The settings screen on a real store: each card saves and reloads its keys, the cards follow the user's rights,
// the devices are tested against a pseudo-terminal pair and the terminal simulator, and backup and restore.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <future>

#include "tests/support/pty_device.hpp"
#include "tests/support/zk_terminal_simulator.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/settings/settings_view.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/common/snack_bar.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Works the settings screen as a signed-in user and compares its fields and messages with the keys
// held in the store. A test prepares users, ports or folders first and then calls open_settings,
// which logs in, goes to the screen and drains its loading rounds. After that, click presses a
// button and waits, snack reads the resulting message, and setting reads the store. Devices are
// played by pseudo-terminals and a simulator that must outlive the clicks talking to them.
class SettingsViewTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        finish_first_run();
    }
    void open_settings(const std::string& username, const std::string& password) {
        open_window();
        login(username, password);
        if (auto* dialog = window->findChild<QDialog*>("founder_message")) dialog->reject();
        context.main_layout->navigate_to("settings");
        settle();
    }
    // The screen loads its rights, then its settings, then each card its own list: a few rounds of workers.
    void settle() {
        for (int i = 0; i < 5; ++i) ui::finish_background_work();
    }
    // Looked up afresh on each call, because one test closes the window and opens another.
    ui::SettingsView* view() { return window->findChild<ui::SettingsView*>("settings_view"); }
    // Finds the widget anew each time, since on_reopen rebuilds the cards and a kept pointer would
    // go stale. A missing widget is reported by name, but the check does not stop the test and the
    // caller receives null.
    template <class T>
    T* field(const char* name) {
        T* found = view()->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* name) {
        QPushButton* button = field<QPushButton>(name);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    QString snack() { return ui::snack_bar_for(window.get()).text(); }
    // A missing card is a valid answer here, so unlike field this records no failure.
    bool has_card(const char* name) { return view()->findChild<QFrame*>(name) != nullptr; }
};

// The key serves both as the object name of the field and as the name of the stored setting.
struct Typed {
    const char* key;
    const char* typed;
    const char* stored;
    const char* shown;  // what the field shows after the save and after a reload
};

TEST_F(SettingsViewTest, EachFieldIsStoredByItsRuleAndReloadsAsStored) {
    open_settings("admin", "s3cret-Admin");
    // Two rounds, so one key can be tried with two typed values.
    const std::vector<std::vector<Typed>> rounds = {
        {{"tax_rate", "abc", "0.0", "0"},
         {"whatsapp_default_country_code", "+970 ", "970", "970"},
         {"store_name", "متجر الأمل", "متجر الأمل", "متجر الأمل"},
         {"store_footer", "", "", ""},
         {"hr_working_days_per_month", "", "26", "26"},
         {"hr_overtime_multiplier", "1.5", "1.5", "1.5"},
         {"gemini_alert_interval_minutes", "0", "10", "10"},
         {"gemini_model", "  ", "gemini-2.5-flash", "gemini-2.5-flash"},
         {"loyalty_ratio", "", "1", "1"},
         {"printer_ip", " 192.168.1.50 ", "192.168.1.50", "192.168.1.50"}},
        {{"tax_rate", "16", "16.0", "16"},
         {"whatsapp_default_country_code", "", "970", "970"},
         {"hr_late_penalty_multiplier", "", "1.0", "1.0"},
         {"gemini_alert_interval_minutes", "15", "15", "15"},
         {"loyalty_point_value", "0.25", "0.25", "0.25"}},
    };
    // A whole round is typed before a single save, so the fields are stored together. Examples of
    // the rules: "abc" as a tax rate is stored as "0.0" and shown as "0", an interval of "0"
    // becomes "10", and an empty country code falls back to "970".
    for (const auto& round : rounds) {
        for (const Typed& c : round) field<QLineEdit>(c.key)->setText(QString::fromUtf8(c.typed));
        click("save_store_settings");
        EXPECT_EQ(snack(), QString::fromUtf8("✅ تم حفظ الإعدادات وتغيير العملة بنجاح"));
        for (const Typed& c : round) {
            EXPECT_EQ(setting(c.key), c.stored) << c.key << " typed '" << c.typed << "'";
            EXPECT_EQ(field<QLineEdit>(c.key)->text().toStdString(), c.shown) << c.key;
        }
    }
    auto* profile = field<QComboBox>("performance_profile");
    // Entries are chosen by their data value, because their position and text may differ.
    profile->setCurrentIndex(profile->findData("ultra"));
    auto* printer = field<QComboBox>("printer_type");
    printer->setCurrentIndex(printer->findData("a4"));
    field<QCheckBox>("allow_negative_stock")->setChecked(true);
    click("save_printing_settings");  // either save button stores every field of the four cards
    EXPECT_EQ(setting("performance_profile"), "ultra");
    EXPECT_EQ(setting("printer_type"), "a4");
    EXPECT_EQ(setting("allow_negative_stock"), "1");
    // Nothing in this test touches system_mode, and after the saves it must still read as retail.
    EXPECT_EQ(setting("system_mode"), "retail");

    view()->on_reopen();  // the cards are built again from the store
    settle();
    EXPECT_EQ(field<QLineEdit>("tax_rate")->text(), "16");
    EXPECT_EQ(field<QLineEdit>("store_name")->text(), QString::fromUtf8("متجر الأمل"));
    EXPECT_EQ(field<QComboBox>("printer_type")->currentData().toString(), "a4");
    EXPECT_TRUE(field<QCheckBox>("allow_negative_stock")->isChecked());

    // A refused field saves nothing and says why.
    field<QLineEdit>("store_name")->setText("Other");
    // Not each bad number is replaced by a default: "abc" as a tax rate was stored as "0.0", while
    // "late" here is refused. The new store name typed beside it must not reach the store either.
    field<QLineEdit>("hr_late_grace_minutes")->setText("late");
    click("save_store_settings");
    EXPECT_TRUE(snack().startsWith(QString::fromUtf8("خطأ: "))) << snack().toStdString();
    EXPECT_EQ(setting("store_name"), "متجر الأمل");
}

TEST_F(SettingsViewTest, EachRoleSeesOnlyTheCardsOfItsRights) {
    add_user("mona", "pass-Mona1", "manager");
    add_user("carl", "pass-Carl1", "cashier");
    // The cashier role is granted settings_access so that carl can reach the screen. What he then
    // sees shows that this right alone does not bring the admin cards.
    call("update_role_permission", Json::array({"cashier", "settings_access", true}));
    const std::vector<const char*> admin_cards = {"users_card", "access_codes_card", "permissions_card",
                                                  "workstations_card", "lan_card", "network_card"};
    struct Case {
        const char* user;
        const char* password;
        bool admin;
        bool reset;
    };
    for (const Case& c : {Case{"carl", "pass-Carl1", false, false}, Case{"mona", "pass-Mona1", false, false},
                          Case{"admin", "s3cret-Admin", true, true}}) {
        open_settings(c.user, c.password);
        ASSERT_NE(view(), nullptr) << c.user;
        for (const char* card : {"store_card", "printing_card", "peripherals_card", "backup_card", "about_card"})
            EXPECT_TRUE(has_card(card)) << c.user << " " << card;
        // Comparing with the flag checks both directions: the admin must have these cards, and the
        // other two users must not.
        for (const char* card : admin_cards) EXPECT_EQ(has_card(card), c.admin) << c.user << " " << card;
        EXPECT_EQ(has_card("invoice_reset_card"), c.reset) << c.user;
        EXPECT_EQ(view()->findChild<QLineEdit*>("gemini_api_key") != nullptr, c.admin) << c.user;
        EXPECT_EQ(view()->findChild<QPushButton*>("restore_backup") != nullptr, c.admin) << c.user;
        // Closes this user's window, so the next turn starts with a new window and login.
        window.reset();
    }
}

TEST_F(SettingsViewTest, DrawerAndScaleAreTestedOnTheChosenPorts) {
    PtyDevice drawer;
    PtyDevice scale;
    // The ports are stored before the screen opens, so the cards load with them already chosen.
    db->set_setting("drawer_port", drawer.port());
    db->set_setting("drawer_type", "star");
    db->set_setting("scale_port", scale.port());
    open_settings("admin", "s3cret-Admin");
    EXPECT_EQ(field<QComboBox>("drawer_port")->currentData().toString().toStdString(), drawer.port());

    click("test_drawer");
    // With the type set to "star", opening the drawer must put the single byte 0x07 on the port.
    EXPECT_EQ(drawer.read(1, 500), "\x07");
    EXPECT_EQ(snack(), QString::fromUtf8("✅ تم فتح الدرج بنجاح"));

    // The click below waits for the scale's answer, so the reply has to come from another thread.
    // It is sent only for the exact request "W\r\n"; any other request is returned and shown by
    // the check on answered.
    auto answered = std::async(std::launch::async, [&scale] {
        std::string request = scale.read(3, 3000);
        if (request == "W\r\n") scale.write("ST,GS 1.250kg\r\n");
        return request;
    });
    click("test_scale");
    // Waits for the helper thread to finish, so it no longer uses scale when the test ends.
    EXPECT_EQ(answered.get(), "W\r\n");
    EXPECT_EQ(snack(), QString::fromUtf8("✅ قراءة الميزان ناجحة: 1.250 كجم"));

    auto* drawer_port = field<QComboBox>("drawer_port");
    EXPECT_EQ(drawer_port->itemText(0), QString::fromUtf8("-- اختر المنفذ --"));
    // Entry 0 is the placeholder and not a port. The drawer test must then ask for a port instead
    // of trying to open one.
    drawer_port->setCurrentIndex(0);
    click("test_drawer");
    EXPECT_EQ(snack(), QString::fromUtf8("⚠️ الرجاء اختيار منفذ الدرج أولاً"));
    click("save_devices");
    // Saving with the placeholder chosen clears the port, while the drawer type keeps its value.
    EXPECT_EQ(setting("drawer_port"), "");
    EXPECT_EQ(setting("drawer_type"), "star");
    EXPECT_EQ(snack(), QString::fromUtf8("✅ تم حفظ إعدادات الأجهزة"));
}

TEST_F(SettingsViewTest, TheFingerprintTerminalTestReadsItsClock) {
    // The simulator is created with 4321, the password that the second attempt uses; 1111 is there
    // to be refused.
    ZkTerminalSimulator terminal(4321);
    open_settings("admin", "s3cret-Admin");
    field<QLineEdit>("biometric_ip")->setText("127.0.0.1");
    // The port is asked from the simulator, so the test does not rely on a fixed number.
    field<QLineEdit>("biometric_port")->setText(QString::number(terminal.port()));
    field<QLineEdit>("biometric_timeout")->setText("2");
    field<QLineEdit>("biometric_password")->setText("1111");
    click("test_terminal");
    EXPECT_TRUE(snack().startsWith(QString::fromUtf8("❌ فشل الاتصال بجهاز البصمة: "))) << snack().toStdString();
    field<QLineEdit>("biometric_password")->setText("4321");
    click("test_terminal");
    // The message must end in the time the terminal gave, which shows that its clock was read and
    // not just that a connection was made.
    EXPECT_TRUE(snack().endsWith("2026-03-14 09:30:05")) << snack().toStdString();
}

TEST_F(SettingsViewTest, BackupNowThenRestoreReturnsToTheLoginOnTheRestoredStore) {
    const std::filesystem::path folder = temp.path() / "shop-backups";
    db->set_setting("backup_path", folder.string());
    open_settings("admin", "s3cret-Admin");
    // With no backup in the folder the answer must be a message and no dialog. Nothing here could
    // close a modal dialog yet, so one would block the test.
    click("restore_backup");
    EXPECT_EQ(snack(), QString::fromUtf8("لا توجد نسخ احتياطية"));

    const std::string name_in_backup = setting("store_name");
    click("create_backup_now");
    EXPECT_TRUE(snack().startsWith(QString::fromUtf8("✅ تم إنشاء النسخة الاحتياطية بنجاح:"))) << snack().toStdString();
    // Changed after the backup, so the old name can come back only through the restore.
    db->set_setting("store_name", "after the backup");
    bool chosen = false;
    // The dialog is modal: a timer answers it once it is up.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "restore_dialog" && top->isVisible()) {
                EXPECT_EQ(top->findChild<QListWidget*>("restore_list")->count(), 1);
                chosen = true;
                // The timer stops before the click, so it cannot fire again and answer twice while
                // the restore runs.
                answer.stop();
                top->findChild<QPushButton*>("restore_confirm")->click();
            }
    });
    // Has to run before the click below, which does not return while the modal dialog is open.
    answer.start();
    click("restore_backup");
    settle();
    // Without this flag the test could not tell a dialog that was answered from one that was not
    // shown.
    EXPECT_TRUE(chosen);
    EXPECT_EQ(setting("store_name"), name_in_backup);
    // The move to the login may come after the restore itself, so the route is waited for, up to 3
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->route() == "/login"; }, 3000));
}

}  // namespace
