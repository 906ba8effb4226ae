// Rights that hold over the LAN as they do at the desk: no caller skips the fiscal check, and no user sets a
// printer target that writes files on the workstations.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/net/lan_fixture.hpp"

namespace orvessa::testing {
namespace {

class LanRightsTest : public LanTest {
protected:
    void SetUp() override {
        LanTest::SetUp();
        call("add_user", {"clerk", "pw-clerk", "Clerk", "accountant", 1});
        remote = approved_client("WS-RIGHTS");
        boss = login(*remote, "boss", "pw-boss");
        clerk = login(*remote, "clerk", "pw-clerk");
        till = login(*remote, "till1", "pw-till");
    }
    int64_t account(const std::string& code) {
        return scalar("SELECT id FROM accounts WHERE code = ?", {code}).get<int64_t>();
    }
    Json entry(const std::string& date) {
        Json lines = Json::array({{{"account_id", account("111")}, {"debit", 10}}, {{"account_id", account("41")}, {"credit", 10}}});
        return {{"entry_date", date}, {"description", "LAN"}, {"lines", lines}, {"skip_fiscal_validation", true}};
    }

    std::unique_ptr<net::RemoteDatabase> remote;
    Actor boss, clerk, till;
};

TEST_F(LanRightsTest, TheFiscalCheckIsNeverSkippedForARemoteCaller) {
    conn().execute("INSERT INTO period_close_runs (period_start, period_end, status) VALUES ('2026-02-01', '2026-02-28', 'closed')");
    struct Case {
        Actor* actor;
        const char* date;
        const char* code;
    };
    for (const Case& c : {Case{&clerk, "2026-02-10", "period_closed"}, Case{&clerk, "1999-01-01", "fiscal_year_closed"},
                          Case{&boss, "9999-12-31", "fiscal_year_closed"}, Case{&till, "2026-03-10", "permission_denied"}}) {
        EXPECT_EQ(refusal_code([&] { remote->call(*c.actor, "create_journal_entry", Json::array(), entry(c.date)); }), c.code)
            << c.actor->username << " " << c.date;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries"), 0);
    EXPECT_TRUE(remote->call(clerk, "create_journal_entry", Json::array(), entry("2026-03-10")).is_array());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries"), 1);
}

TEST_F(LanRightsTest, APrinterTargetThatWritesFilesIsNeverSetThroughTheStore) {
    db->set_setting("printer_name", "Counter");
    struct Case {
        Actor* actor;
        const char* target;
        const char* code;
    };
    for (const Case& c : {Case{&boss, "file:/home/till/.bashrc", "local_printer_target"},
                          Case{&boss, "  /dev/usb/lp0", "local_printer_target"},
                          Case{&till, "tcp:10.0.0.9", "permission_denied"}}) {
        EXPECT_EQ(refusal_code([&] { remote->call(*c.actor, "set_setting", {"printer_name", c.target}, Json::object()); }), c.code)
            << c.target;
        EXPECT_EQ(db->get_setting("printer_name", ""), "Counter") << c.target;
    }
    EXPECT_EQ(refusal_code([&] { call("set_setting", {"printer_name", "file:/tmp/receipts"}); }), "local_printer_target")
        << "the store-wide setting never holds one, whoever sets it";
    remote->call(boss, "set_setting", {"printer_name", "tcp:10.0.0.9:9100"}, Json::object());
    EXPECT_EQ(db->get_setting("printer_name", ""), "tcp:10.0.0.9:9100");
}

}  // namespace
}  // namespace orvessa::testing
