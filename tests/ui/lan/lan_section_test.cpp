// The LAN section of the settings: the server switch and the device list's approve, block and delete.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "net/lan_server_switch.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Drives the LAN settings through their own widgets, then compares the lan_devices table, the
// saved setting and what the window shows. SetUp seeds two devices before the window opens, logs
// in and navigates to the section, so both tests start with the rows already read. Results are
// read only after the background work has finished, through row_of for the widgets and status_of
// for the database. TearDown turns the server off because the switch is reached through a free
// function and does not belong to the fixture.
class LanSectionTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        setenv("ORVESSA_LAN_PORT", "0", 1);  // any free port: other test programs may hold 5000
        conn().execute("INSERT INTO lan_devices (machine_id, device_name, status, secret) VALUES "
                       "('WS-TILL2', 'Till 2', 'pending', 'aa'), ('WS-OLD', 'Old till', 'approved', 'bb')",
                       Json::array());
        finish_first_run();
        open_window();
        login("admin", "s3cret-Admin");
        // Dismissed only when it is found, so SetUp goes on either way.
        if (auto* dialog = window->findChild<QDialog*>("founder_message")) dialog->reject();
        context.main_layout->navigate_to("settings");
        ui::finish_background_work();
    }
    void TearDown() override {
        net::lan_server_switch().turn_off();
        unsetenv("ORVESSA_LAN_PORT");
        ShellTest::TearDown();
    }
    QFrame* row_of(const std::string& machine_id) {
        for (QFrame* row : window->findChildren<QFrame*>("lan_device_row"))
            if (row->property("machine_id").toString().toStdString() == machine_id) return row;
        return nullptr;
    }
    std::string status_of(const std::string& machine_id) {
        Json value = scalar("SELECT status FROM lan_devices WHERE machine_id = ?", Json::array({machine_id}));
        // A null result becomes an empty string, which is how the tests recognise a deleted
        // device.
        return value.is_null() ? "" : value.get<std::string>();
    }
    void click_in(const std::string& machine_id, const char* button) {
        QFrame* row = row_of(machine_id);
        ASSERT_NE(row, nullptr) << machine_id;
        QTest::mouseClick(row->findChild<QPushButton*>(button), Qt::LeftButton);
        // Waits twice, so that work started while the first wait finishes is also done before the
        // caller looks.
        ui::finish_background_work();
        ui::finish_background_work();
    }
};

TEST_F(LanSectionTest, TheDeviceListApprovesBlocksAndDeletesDevices) {
    ASSERT_NE(row_of("WS-TILL2"), nullptr);
    ASSERT_NE(row_of("WS-OLD"), nullptr);
    EXPECT_EQ(row_of("WS-TILL2")->findChild<QLabel*>("lan_status")->property("variant").toString(), "badge_warning");
    EXPECT_EQ(row_of("WS-OLD")->findChild<QLabel*>("lan_status")->property("variant").toString(), "badge_success");

    click_in("WS-TILL2", "lan_approve");
    EXPECT_EQ(status_of("WS-TILL2"), "approved");
    click_in("WS-OLD", "lan_block");
    EXPECT_EQ(status_of("WS-OLD"), "blocked");
    EXPECT_EQ(row_of("WS-OLD")->findChild<QLabel*>("lan_status")->property("variant").toString(), "badge_danger");
    click_in("WS-OLD", "lan_delete");
    EXPECT_EQ(status_of("WS-OLD"), "");
    // The check above read the database; the next one reads the widget tree, so pending events run
    // first.
    QCoreApplication::processEvents();
    EXPECT_EQ(row_of("WS-OLD"), nullptr);
}

TEST_F(LanSectionTest, TheSwitchStartsAndStopsTheServerAndIsSaved) {
    auto* server_switch = window->findChild<QCheckBox*>("lan_switch");
    ASSERT_NE(server_switch, nullptr);
    EXPECT_FALSE(server_switch->isChecked());
    // setChecked emits toggled but not clicked, so the server starts only if the section reacts to
    // the state change.
    server_switch->setChecked(true);
    ui::finish_background_work();
    EXPECT_TRUE(net::lan_server_switch().is_on());
    EXPECT_EQ(setting("lan_server_enabled"), "1");
    // isVisibleTo ignores whether the window itself is on screen.
    EXPECT_TRUE(window->findChild<QLabel*>("lan_address")->isVisibleTo(window.get()));
    server_switch->setChecked(false);
    ui::finish_background_work();
    EXPECT_FALSE(net::lan_server_switch().is_on());
    EXPECT_EQ(setting("lan_server_enabled"), "0");
}

}  // namespace
