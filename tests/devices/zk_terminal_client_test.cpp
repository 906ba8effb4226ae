// The terminal client and the store's live pull against a simulated terminal on loopback sockets.
#include <nlohmann/json.hpp>

#include "devices/biometric/zk_terminal_client.hpp"
#include "tests/support/store_fixture.hpp"
#include "tests/support/zk_terminal_simulator.hpp"

namespace orvessa::testing {
namespace {

using Mode = ZkTerminalSimulator::Mode;

const std::vector<ZkTerminalSimulator::Punch> kPunches = {
    {"0007", "2026-03-10 08:25:00", 0},
    {"0007", "2026-03-10 17:30:00", 1},
    {"12", "2026-03-11 07:55:00", 0},
    {"12", "2026-03-11 16:10:00", 4},
    {"99", "2026-03-11 09:00:00", 0},  // nobody in the shop has this number
};

hr::TerminalEndpoint endpoint_of(const ZkTerminalSimulator& terminal, long password = 0) {
    return {"127.0.0.1", terminal.port(), password, 1.0};
}

TEST(ZkTerminalClient, ReadsEveryRecordAtOnceOrThroughTheBuffer) {
    for (bool buffered : {false, true}) {
        ZkTerminalSimulator terminal(4321);
        terminal.set_punches(kPunches);
        terminal.set_buffered(buffered);
        auto records = devices::read_zk_attendance(endpoint_of(terminal, 4321));
        ASSERT_EQ(records.size(), kPunches.size()) << buffered;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].user_id, kPunches[i].user_id);
            EXPECT_EQ(records[i].timestamp, kPunches[i].time);
            EXPECT_EQ(records[i].punch, kPunches[i].punch);
        }
        EXPECT_EQ(terminal.disable_count(), 1);
        EXPECT_TRUE(terminal.enabled());
    }
}

TEST(ZkTerminalClient, ConnectionTestReadsTheClockOrSaysWhyItFailed) {
    ZkTerminalSimulator terminal(4321);
    EXPECT_EQ(devices::probe_zk_terminal(endpoint_of(terminal, 4321)), "2026-03-14 09:30:05");
    EXPECT_THROW(devices::probe_zk_terminal(endpoint_of(terminal, 1111)), std::runtime_error);
    ZkTerminalSimulator silent(0, Mode::Silent);
    EXPECT_THROW(devices::probe_zk_terminal(endpoint_of(silent)), std::runtime_error);
}

class LivePullTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        devices::install_zk_terminal_client();
        db->set_setting("biometric_enabled", "1");
        db->set_setting("biometric_ip", "127.0.0.1");
        db->set_setting("biometric_timeout", "1");
        db->set_setting("biometric_device_id", "3");
        samer = call("add_employee", Json::array(), {{"name", "سامر"}, {"biometric_id", "0007"}}).get<int64_t>();
        // Employee number 12 is matched by id when no biometric id says "12".
        for (int i = 0; i < 10; ++i) call("add_employee", Json::array(), {{"name", "موظف " + std::to_string(i)}});
        twelfth = call("add_employee", Json::array(), {{"name", "هدى"}}).get<int64_t>();
    }
    void TearDown() override {
        hr::set_terminal_reader({});
        StoreTest::TearDown();
    }
    Json pull(const ZkTerminalSimulator& terminal, long password = 0) {
        db->set_setting("biometric_port", std::to_string(terminal.port()));
        db->set_setting("biometric_password", std::to_string(password));
        return call("sync_biometric_device_logs");
    }
    int64_t samer = 0, twelfth = 0;
};

TEST_F(LivePullTest, RecordsArriveOnceAndBecomeAttendance) {
    ASSERT_EQ(twelfth, samer + 11);
    ZkTerminalSimulator terminal(777);
    terminal.set_punches(kPunches);
    Json result = pull(terminal, 777);
    EXPECT_EQ(result["ok"], true) << result;
    EXPECT_EQ(result["message"], "تمت مزامنة البصمة بنجاح");
    EXPECT_EQ(result["inserted"], 4);
    EXPECT_EQ(result["synced_days"], 2);
    EXPECT_EQ(result["from_date"], "2026-03-10");
    EXPECT_EQ(result["to_date"], "2026-03-11");
    EXPECT_EQ(query("SELECT DISTINCT source_file, device_id FROM hr_biometric_logs"),
              Json::parse(R"([{"source_file":"zkteco_live","device_id":"3"}])"));
    EXPECT_EQ(query("SELECT event_type FROM hr_biometric_logs ORDER BY log_time"),
              Json::parse(R"([{"event_type":"in"},{"event_type":"out"},{"event_type":"in"},{"event_type":"out"}])"));
    Json day = query("SELECT check_in, check_out, status FROM hr_attendance WHERE employee_id = ?", Json::array({samer}));
    EXPECT_EQ(day, Json::parse(R"([{"check_in":"08:25","check_out":"17:30","status":"late"}])"));
    EXPECT_TRUE(terminal.enabled());

    Json again = pull(terminal, 777);
    EXPECT_EQ(again["ok"], true);
    EXPECT_EQ(again["inserted"], 0);
    EXPECT_EQ(again["synced_days"], 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM hr_biometric_logs"), 4);
}

// Every failure is an answer with ok false and the reason after the fixed prefix; the terminal is left enabled.
TEST_F(LivePullTest, FailuresAreReportedAndTheTerminalIsReEnabled) {
    struct Case {
        const char* name;
        Mode mode;
        long terminal_password;
        long our_password;
        const char* reason;
    };
    const Case cases[] = {
        {"wrong password", Mode::Normal, 1234, 1111, "كلمة مرور"},
        {"missing password", Mode::Normal, 1234, 0, "كلمة مرور"},
        {"silent terminal", Mode::Silent, 0, 0, "انتهت مهلة"},
        {"dropped mid-read", Mode::DropMidRead, 0, 0, "انقطع"},
    };
    for (const Case& c : cases) {
        ZkTerminalSimulator terminal(static_cast<uint32_t>(c.terminal_password), c.mode);
        terminal.set_punches(kPunches);
        Json result = pull(terminal, c.our_password);
        EXPECT_EQ(result["ok"], false) << c.name;
        std::string message = result["message"].get<std::string>();
        EXPECT_EQ(message.rfind("فشل الاتصال بجهاز البصمة: ", 0), 0u) << c.name << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(result["inserted"], 0);
        EXPECT_EQ(result["synced_days"], 0);
        EXPECT_TRUE(terminal.enabled()) << c.name;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM hr_biometric_logs"), 0);
}

TEST_F(LivePullTest, SettingsAreCheckedBeforeAnyConnection) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"biometric_enabled", "0", "تكامل البصمة غير مفعل من الإعدادات"},
        {"biometric_provider", " Hikvision ", "مزود البصمة غير مدعوم حالياً: hikvision"},
        {"biometric_ip", "  ", "يرجى إدخال IP جهاز البصمة في الإعدادات"},
    };
    ZkTerminalSimulator terminal;
    for (const Case& c : cases) {
        std::string before = db->get_setting(c.key).value_or("");
        db->set_setting(c.key, c.value);
        Json result = pull(terminal);
        EXPECT_EQ(result, Json({{"ok", false}, {"message", c.message}, {"inserted", 0}, {"synced_days", 0}}));
        db->set_setting(c.key, before);
    }
    hr::set_terminal_reader({});
    Json missing = pull(terminal);
    EXPECT_EQ(missing["ok"], false);
    EXPECT_NE(missing["message"].get<std::string>().find("غير مثبت"), std::string::npos);
    EXPECT_EQ(terminal.connections(), 0);
}

}  // namespace
}  // namespace orvessa::testing
