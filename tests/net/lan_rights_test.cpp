// Rights that hold over the LAN as they do at the desk: no caller skips the fiscal check, and no user sets a
// printer target that writes files on the workstations.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "store/access/lan_server_key.hpp"
#include "store/core/errors.hpp"
#include "tests/net/lan_fixture.hpp"
#include "tests/support/refusals.hpp"

namespace orvessa::testing {
namespace {

// A relay between clients and the server on loopback that keeps every byte it passes, both ways: what anyone
// on the network would see.
class CapturingRelay {
public:
    // Binds to port 0, as the zeroed address leaves sin_port, so the kernel picks a free port and
    // parallel runs don't collide. The socket is already listening when the constructor returns,
    // so a client may connect at once, even before the thread first polls.
    explicit CapturingRelay(uint16_t upstream) : m_upstream(upstream) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_listen, 16);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        // The chosen port is known only after getsockname has written it back into `address`.
        m_port = ntohs(address.sin_port);
        // Started last: run() uses m_listen at once, and the mutex and buffer declared after
        // m_thread are already built when the constructor body runs.
        m_thread = std::thread([this] { run(); });
    }
    // The thread must be joined before the socket is closed, since run() still polls and accepts
    // on it. An idle relay ends within about 50 ms; one in the middle of an exchange finishes that
    // first.
    ~CapturingRelay() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    uint16_t port() const { return m_port; }
    std::string captured() const {
        // The relay thread may be appending, so the caller gets a copy made under the lock.
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

private:
    // Serves one connection at a time on the relay thread; others wait in the listen backlog.
    // Exchanges therefore never interleave in m_bytes.
    void run() {
        while (!m_stop) {
            pollfd waiting{m_listen, POLLIN, 0};
            // The 50 ms bound brings the loop back to m_stop when nobody connects; a timeout (0)
            // and an error (-1) are treated alike.
            if (::poll(&waiting, 1, 50) <= 0) continue;
            int client = ::accept(m_listen, nullptr, nullptr);
            if (client >= 0) relay(client);
        }
    }
    // One exchange: the request until the client half-closes, then the answer until the server closes.
    void relay(int client) {
        int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_upstream);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // If the server can't be reached, the client is closed without an answer.
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // Returns at the client's half-close, which the shutdown below hands on to the server
            // as the end of the request. The client's socket stays open for the answer.
            pass(client, server);
            ::shutdown(server, SHUT_WR);
            pass(server, client);
        }
        ::close(server);
        ::close(client);
    }
    // Copies one direction until end of stream, an error or 10 seconds without data. Pieces are
    // appended back to back, so a text split over two reads is still found whole in the capture.
    void pass(int from, int to) {
        char buffer[65536];
        for (;;) {
            pollfd readable{from, POLLIN, 0};
            if (::poll(&readable, 1, 10000) <= 0) return;
            ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            {
                // Recorded before it is sent on, so whatever a client has received is already in
                // captured(). The lock is dropped before the send, which may block.
                std::lock_guard lock(m_mutex);
                m_bytes.append(buffer, static_cast<size_t>(n));
            }
            ::send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
        }
    }

    uint16_t m_upstream;
    uint16_t m_port = 0;
    int m_listen = -1;
    // Set by the destroying thread and read by the relay thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Mutable so that the const captured() can lock it.
    mutable std::mutex m_mutex;
    std::string m_bytes;
};

// Three users logged in through one approved device, so a difference between their answers comes
// from the user and not from the workstation.
class LanRightsTest : public LanTest {
protected:
    // The base goes first because it brings up the store and the server; the clerk must exist
    // before logging in, and the device must be approved before any login is served.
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
    // A balanced entry, 10 debited to account 111 and 10 credited to account 41, so only the date
    // or the caller's rights can get it refused. It always asks to skip the fiscal check, which
    // the server must not honour.
    Json entry(const std::string& date) {
        Json lines = Json::array({{{"account_id", account("111")}, {"debit", 10}}, {{"account_id", account("41")}, {"credit", 10}}});
        return {{"entry_date", date}, {"description", "LAN"}, {"lines", lines}, {"skip_fiscal_validation", true}};
    }

    std::unique_ptr<net::RemoteDatabase> remote;
    Actor boss, clerk, till;
};

TEST_F(LanRightsTest, TheFiscalCheckIsNeverSkippedForARemoteCaller) {
    // Closes February 2026 straight in the table: 2026-02-10 falls inside the closed period,
    // 2026-03-10 after it.
    conn().exec("INSERT INTO period_close_runs (period_start, period_end, status) VALUES ('2026-02-01', '2026-02-28', 'closed')");
    struct Case {
        Actor* actor;
        const char* date;
        const char* code;
    };
    // The administrator is refused too, so the rule is not a matter of role. The cashier gets a
    // date that the clerk is allowed below, so that refusal can only come from the missing right.
    for (const Case& c : {Case{&clerk, "2026-02-10", "period_closed"}, Case{&clerk, "1999-01-01", "fiscal_year_closed"},
                          Case{&boss, "9999-12-31", "fiscal_year_closed"}, Case{&till, "2026-03-10", "permission_denied"}}) {
        EXPECT_EQ(refusal_code([&] { remote->call(*c.actor, "create_journal_entry", Json::array(), entry(c.date)); }), c.code)
            << c.actor->username << " " << c.date;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries"), 0);
    // The counterpart of the refusals: the same entry with an open date passes, flag included, so
    // its shape was not what got the others refused.
    EXPECT_TRUE(remote->call(clerk, "create_journal_entry", Json::array(), entry("2026-03-10")).is_array());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM journal_entries"), 1);
}

TEST_F(LanRightsTest, APrinterTargetThatWritesFilesIsNeverSetThroughTheStore) {
    // A known starting value, so that a refused write that still got through would show.
    db->set_setting("printer_name", "Counter");
    struct Case {
        Actor* actor;
        const char* target;
        const char* code;
    };
    // The second target starts with blanks, which must not hide the path behind them. The
    // cashier's is a network target, a kind the administrator may set below, so there the right
    // decides.
    for (const Case& c : {Case{&boss, "file:/home/till/.bashrc", "local_printer_target"},
                          Case{&boss, "  /dev/usb/lp0", "local_printer_target"},
                          Case{&till, "tcp:10.0.0.9", "permission_denied"}}) {
        EXPECT_EQ(refusal_code([&] { remote->call(*c.actor, "set_setting", {"printer_name", c.target}, Json::object()); }), c.code)
            << c.target;
        // Read from the server's own store rather than through the remote, so the check doesn't
        // rest on what the client is told.
        EXPECT_EQ(db->get_setting("printer_name", "").value_or(""), "Counter") << c.target;
    }
    EXPECT_EQ(refusal_code([&] { call("set_setting", {"printer_name", "file:/tmp/receipts"}); }), "local_printer_target")
        << "the store-wide setting never holds one, whoever sets it";
    remote->call(boss, "set_setting", {"printer_name", "tcp:10.0.0.9:9100"}, Json::object());
    EXPECT_EQ(db->get_setting("printer_name", "").value_or(""), "tcp:10.0.0.9:9100");
}

// Registration, login and the session's calls seen on the wire: nothing of the password, the device secret or
// the session, nor even which operations were called; only the server's public key travels in clear.
TEST_F(LanRightsTest, ACaptureOfRegistrationAndLoginShowsNoPasswordNoSecretAndNoSession) {
    // Declared before the client, so it is destroyed after it and is there for every exchange the
    // client makes.
    CapturingRelay relay(port());
    net::RemoteOptions options;
    options.port = relay.port();
    options.device_name = "Till on the wire";
    std::string pinned;
    // Writes into `pinned` by reference, so that string has to outlive the client and every copy
    // of these options.
    options.on_server_key = [&](const std::string& key) { pinned = key; };
    // Registers while being constructed: has_secret() is checked right after, with no call in
    // between.
    net::RemoteDatabase wired("127.0.0.1", "WS-WIRE", std::string(), nullptr, options);
    ASSERT_TRUE(wired.has_secret());
    // Has to come before the login, as a pending device is refused every request.
    set_status("WS-WIRE", "approved");
    Json user = wired.call(Actor::anonymous(), "verify_login", {"boss", "pw-boss"}, Json::object());
    ASSERT_TRUE(user.is_object()) << user.dump();
    const Actor wired_boss = Actor::user(user["id"].get<int64_t>(), "boss");
    EXPECT_EQ(wired.call(wired_boss, "get_setting", {"language", "ar"}, Json::object()), "ar");
    EXPECT_EQ(pinned, lan_server_key(*db).public_hex()) << "the key learnt at first contact is kept by the caller";
    for (const Json& device : call("get_lan_devices")) {
        if (device["machine_id"] == "WS-WIRE") {
            EXPECT_EQ(device["pairing_code"], wired.pairing_code());
        }
    }

    const std::string wire = relay.captured();
    // Guards the searches below: an empty capture would contain none of the hidden texts and pass
    // for nothing.
    ASSERT_GT(wire.size(), 200u);
    // Besides the values themselves, the field and method names are searched for: finding one
    // would mean that the JSON went out unsealed.
    for (const std::string& hidden : {std::string("pw-boss"), secret_of("WS-WIRE"), std::string("verify_login"),
                                      std::string("device_secret"), std::string("session"), std::string("WS-WIRE")})
        EXPECT_EQ(wire.find(hidden), std::string::npos) << hidden << " travels in clear";
    EXPECT_NE(wire.find(pinned), std::string::npos) << "the public key is the one clear answer";

    // A clear request is refused, whatever it asks; a server that is not the pinned one is not believed.
    EXPECT_EQ(raw_exchange(port(), Json{{"action", "register"}, {"device_info", {{"machine_id", "WS-CLEAR"}}}}.dump())
                  .json()["message"],
              "encryption_required");
    // The refusal came before any registration: no row was left behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lan_devices WHERE machine_id = 'WS-CLEAR'"), 0);
    net::RemoteOptions wrong = options;
    // Straight to the server, so the wrong key is the only thing out of place.
    wrong.port = port();
    // No exchange at construction; the one below is the first to meet the wrong key.
    wrong.register_now = false;
    wrong.server_key = std::string(64, '7');
    // Given the device's real secret, so the refusal is about the channel and not the signature.
    net::RemoteDatabase misled("127.0.0.1", "WS-WIRE", secret_of("WS-WIRE"), nullptr, wrong);
    EXPECT_EQ(misled.exchange({{"action", "call"}, {"method", "get_branch_language"}, {"args", {1, "ar"}}})["message"],
              "bad_channel");
}

}  // namespace
}  // namespace orvessa::testing
