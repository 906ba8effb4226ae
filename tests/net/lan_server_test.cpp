// The LAN protocol on real loopback TCP: approval, refusals, signatures, sessions and secrets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/net/lan_fixture.hpp"

namespace orvessa::testing {
namespace {

using namespace std::chrono_literals;

class LanServerTest : public LanTest {};

TEST_F(LanServerTest, ANewClientIsRefusedUntilApprovedThenWorksWithoutRestarting) {
    call("set_setting", {"store_name", "Corner Shop"});
    auto remote = client("WS-NEW");
    ASSERT_TRUE(remote->has_secret()) << "a first registration hands the device its secret";
    EXPECT_EQ(scalar("SELECT status FROM lan_devices WHERE machine_id = 'WS-NEW'"), "pending");
    // Pending: every request is refused; get_setting answers its default, and writes are lost.
    EXPECT_EQ(remote->get_setting("store_name", "default"), "default");
    Json refused = remote->execute_request(net::kGetSettingSql, {"store_name"});
    EXPECT_EQ(refused["message"], "device_not_approved");
    EXPECT_FALSE(net::RemoteDatabase::is_client_failure(refused)) << "the server answered: the probe counts it reachable";
    try {
        remote->call(Actor::anonymous(), "get_branch_language", {1}, Json::object());
        ADD_FAILURE() << "a pending device was served";
    } catch (const net::RemoteError& error) {
        EXPECT_STREQ(error.what(), "device_not_approved");
    }
    // The administrator's list shows the device and the pairing code the client shows, never the secret.
    Json devices = call("get_lan_devices");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["pairing_code"], remote->pairing_code());
    EXPECT_FALSE(devices[0].contains("secret"));

    set_status("WS-NEW", "approved");
    EXPECT_EQ(remote->get_setting("store_name", "default"), "Corner Shop");
    EXPECT_EQ(remote->call(Actor::anonymous(), "get_branch_language", {1, "ar"}, Json::object()), "ar");
}

TEST_F(LanServerTest, ABlockedDeviceStaysBlockedAndAKnownIdGetsNoSecretAgain) {
    call("set_setting", {"language", "ar"});
    auto remote = approved_client("WS-B");
    EXPECT_EQ(remote->get_setting("language", "x"), "ar");
    set_status("WS-B", "blocked");
    Json again = remote->register_device();
    EXPECT_EQ(again["device_status"], "blocked");
    EXPECT_FALSE(again.contains("device_secret")) << "a known machine id never gets its secret handed out again";
    EXPECT_EQ(remote->get_setting("language", "x"), "x");
    // Someone else claiming the same machine id gets no secret and cannot sign.
    auto impostor = client("WS-B");
    EXPECT_FALSE(impostor->has_secret());
    EXPECT_EQ(scalar("SELECT status FROM lan_devices WHERE machine_id = 'WS-B'"), "blocked");
    // Deleting the device makes it unknown; its next registration is pending again.
    call("delete_lan_device", {"WS-B"});
    EXPECT_EQ(remote->register_device()["device_status"], "pending");
}

TEST_F(LanServerTest, ThePartsRefusalsComeBackWithTheirMessages) {
    auto remote = approved_client("WS-R");
    for (const char* name : {"_secret", "", "get_connection", "close_connection", "no_such_operation"}) {
        Json answer = remote->exchange(Json{{"action", "call"}, {"method", name}});
        EXPECT_EQ(answer["status"], "error") << name;
        std::string expected = name[0] == '_' || !*name ? "invalid_method"
                               : std::string(name) == "no_such_operation" ? "unknown_method:no_such_operation"
                                                                         : "method_not_allowed";
        EXPECT_EQ(answer["message"], expected) << name;
    }
    EXPECT_EQ(remote->exchange(Json{{"action", "drop_tables"}})["message"], "unknown_action");
    EXPECT_THROW(remote->call(Actor::anonymous(), "_x", Json::array(), Json::object()), ArgumentError);
    EXPECT_THROW(remote->get_connection(), std::runtime_error);
    // A query written in lower case is still the fixed statement; the write answers `affected`.
    call("set_setting", {"language", "en"});
    Json data = remote->execute_request("select value from settings where key = ?", {"language"});
    ASSERT_EQ(data["status"], "success") << data.dump();
    EXPECT_EQ(data["data"], Json::parse(R"([{"value":"en"}])"));
}

TEST_F(LanServerTest, ArbitrarySqlThroughExecuteIsRefusedAndChangesNothing) {
    auto remote = approved_client("WS-SQL");
    int64_t users = scalar("SELECT COUNT(*) FROM users").get<int64_t>();
    for (const char* sql : {"DELETE FROM users", "SELECT * FROM users", "SELECT password_hash FROM users WHERE id = ?",
                            "SELECT value FROM settings WHERE key = ? UNION SELECT password_hash FROM users",
                            "SELECT value FROM settings WHERE key = ?; DELETE FROM users",
                            "UPDATE users SET role = 'admin'", "PRAGMA writable_schema = 1", "ATTACH '/tmp/x.db' AS x"}) {
        Json answer = remote->execute_request(sql, {"x"});
        EXPECT_EQ(answer["message"], "sql_not_allowed") << sql;
        EXPECT_FALSE(answer.contains("data")) << sql;
    }
    EXPECT_THROW(remote->execute_query("DELETE FROM users", Json::array()), ArgumentError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM users").get<int64_t>(), users);
    // The fixed settings write goes through set_setting's right: anonymous and cashier may not write.
    remote->set_setting("store_name", "Hacked");
    EXPECT_TRUE(scalar("SELECT value FROM settings WHERE key = 'store_name'").is_null() ||
                scalar("SELECT value FROM settings WHERE key = 'store_name'") != "Hacked");
}

TEST_F(LanServerTest, CallsRunWithTheRightsOfTheSessionsUser) {
    auto remote = approved_client("WS-S");
    Json new_user = {"mole", "pw", "Mole", "admin", 1};
    // Before login: only what anyone may do.
    try {
        remote->call(Actor::anonymous(), "add_user", new_user, Json::object());
        ADD_FAILURE();
    } catch (const PermissionDenied& denied) {
        EXPECT_EQ(denied.code(), "login_required");
    }
    // A cashier's session cannot add a user; the refusal passes through with its code and both languages.
    Actor till = login(*remote, "till1", "pw-till");
    try {
        remote->call(till, "add_user", new_user, Json::object());
        ADD_FAILURE() << "a cashier added a user";
    } catch (const PermissionDenied& denied) {
        EXPECT_EQ(denied.code(), "permission_denied");
        EXPECT_FALSE(denied.english().empty());
    }
    // Claiming to be another user without that user's session is anonymous on the server.
    try {
        remote->call(Actor::user(boss_id, "boss"), "add_user", new_user, Json::object());
        ADD_FAILURE();
    } catch (const PermissionDenied& denied) {
        EXPECT_EQ(denied.code(), "login_required");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM users WHERE username = 'mole'"), 0);
    // The administrator's session may; operations for the local owner stay closed to everyone.
    Actor boss = login(*remote, "boss", "pw-boss");
    EXPECT_GT(remote->call(boss, "add_user", new_user, Json::object()).get<int64_t>(), 0);
    try {
        remote->call(boss, "enforce_manager_approval", {"invoice_reset", "token"}, Json::object());
        ADD_FAILURE();
    } catch (const PermissionDenied& denied) {
        EXPECT_EQ(denied.code(), "local_owner_only");
    }
    // A session belongs to the device it was opened on: a token taken to another device is worth nothing there.
    auto other = approved_client("WS-OTHER");
    Json opened = sealed_exchange(signed_request({{"action", "call"}, {"method", "verify_login"},
                                                       {"args", {"boss", "pw-boss"}}}, "WS-S"))
                      .json();
    ASSERT_TRUE(opened["session"].is_string()) << opened.dump();
    Json with_token = {{"action", "call"}, {"method", "get_all_users"}, {"session", opened["session"]}};
    EXPECT_EQ(sealed_exchange(signed_request(with_token, "WS-S")).json()["status"], "success");
    EXPECT_EQ(sealed_exchange(signed_request(with_token, "WS-OTHER")).json()["message"], "session_expired");
    EXPECT_EQ(other->exchange({{"action", "call"}, {"method", "get_all_users"}, {"session", "made-up"}})["message"],
              "session_expired");
    // Logging out ends the session.
    remote->logout(boss);
    EXPECT_THROW(remote->call(boss, "get_all_users", Json::array(), Json::object()), PermissionDenied);
}

TEST_F(LanServerTest, ForgedStaleAndReplayedRequestsAreRefused) {
    auto remote = approved_client("WS-F");
    Json request = {{"action", "call"}, {"method", "get_branch_language"}, {"args", {1, "ar"}}};
    // Right machine id, no signature.
    Json bare = request;
    bare["machine_id"] = "WS-F";
    EXPECT_EQ(sealed_exchange(bare.dump()).json()["message"], "bad_signature");
    // Right machine id, signed with a wrong secret.
    Json forged = bare;
    net::sign_request(forged, std::string(64, 'a'), net::unix_seconds());
    EXPECT_EQ(sealed_exchange(forged.dump()).json()["message"], "bad_signature");
    // A signed request whose body was changed after signing.
    Json tampered = Json::parse(signed_request(request, "WS-F"));
    tampered["args"][1] = "en";
    EXPECT_EQ(sealed_exchange(tampered.dump()).json()["message"], "bad_signature");
    // A genuine request works once; the same bytes again are a replay.
    std::string genuine = signed_request(request, "WS-F");
    Json first = sealed_exchange(genuine).json();
    EXPECT_EQ(first["status"], "success") << first.dump();
    EXPECT_EQ(sealed_exchange(genuine).json()["message"], "replayed_request");
    // Correctly signed but too old, or too far ahead: stale, with the server's time to correct a clock.
    Json stale = sealed_exchange(signed_request(request, "WS-F", net::unix_seconds() - 3600)).json();
    EXPECT_EQ(stale["message"], "stale_request");
    EXPECT_TRUE(stale["server_time"].is_number_integer());
    EXPECT_EQ(sealed_exchange(signed_request(request, "WS-F", net::unix_seconds() + 3600)).json()["message"],
              "stale_request");
    // Another approved device's secret does not sign for this one.
    auto other = approved_client("WS-G");
    Json cross = bare;
    net::sign_request(cross, secret_of("WS-G"), net::unix_seconds());
    EXPECT_EQ(sealed_exchange(cross.dump()).json()["message"], "bad_signature");
    // The remote store signs, and checks the server's signature on every success.
    EXPECT_EQ(remote->call(Actor::anonymous(), "get_branch_language", {1, "ar"}, Json::object()), "ar");
}

TEST_F(LanServerTest, RowsAndSettingsNeverCarryPasswordHashesOrSecrets) {
    call("set_setting", {"gemini_api_key", "AIza-secret"});
    call("set_setting", {"customer_id_persistent_code", "ORV-12345678"});
    auto remote = approved_client("WS-P");
    Actor boss = login(*remote, "boss", "pw-boss");
    Json users = remote->call(boss, "get_all_users", Json::array(), Json::object());
    ASSERT_FALSE(users.empty());
    for (const Json& user : users) EXPECT_FALSE(user.contains("password_hash"));
    EXPECT_TRUE(remote->call(boss, "get_setting", {"gemini_api_key"}, Json::object()).is_null());
    EXPECT_TRUE(remote->call(boss, "get_setting", Json::array(), {{"key", "customer_id_persistent_code"}}).is_null());
    EXPECT_EQ(remote->get_setting("gemini_api_key", "none"), "none");
    for (const Json& device : remote->call(boss, "get_lan_devices", Json::array(), Json::object()))
        EXPECT_FALSE(device.contains("secret"));
    Json issued = remote->call(boss, "issue_lan_device_secret", {"WS-P"}, Json::object());
    EXPECT_FALSE(issued.contains("device_secret")) << "a secret is shown on the server's own machine only";
}

TEST_F(LanServerTest, ACallNeverLeavesATransactionOpen) {
    auto remote = approved_client("WS-T");
    Actor boss = login(*remote, "boss", "pw-boss");
    remote->call(boss, "log_audit", {boss_id, "GEMINI_EXECUTE", "settings", nullptr, nullptr, nullptr, "from the LAN", false},
                 Json::object());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE description = 'from the LAN'"), 1);
    // The write lock is free: the server's own connection writes at once.
    call("set_setting", {"store_name", "Still writable"});
    EXPECT_EQ(remote->get_setting("store_name"), "Still writable");
}

TEST_F(LanServerTest, ARequestOver64KiBArrivesWholeAndAPairArrivesAsTwoElements) {
    auto remote = approved_client("WS-L");
    Actor boss = login(*remote, "boss", "pw-boss");
    std::string big(300 * 1024, 'x');
    for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
    remote->call(boss, "set_setting", {"receipt_footer", big}, Json::object());
    EXPECT_EQ(scalar("SELECT value FROM settings WHERE key = 'receipt_footer'"), big);
    EXPECT_EQ(remote->get_setting("receipt_footer"), big) << "and a large answer comes back whole";

    int64_t product = call("add_product", Json::array(),
                           {{"name", "Tea"}, {"barcode", "100"}, {"category_id", nullptr}, {"unit", "pc"},
                            {"cost_price", 5}, {"sell_price", 10}, {"stock_qty", 10}})
                          .get<int64_t>();
    Json items = Json::array({{{"product_id", product}, {"expected", 10}, {"actual", 7}}});
    Json pair = remote->call(boss, "create_stock_adjustment", {1, boss_id, "physical_count", items}, Json::object());
    ASSERT_TRUE(pair.is_array()) << pair.dump();
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_TRUE(pair[0].is_number_integer());
    EXPECT_EQ(pair[1], "ADJ-20260315-0001") << "dates travel as ISO text";
}

TEST_F(LanServerTest, AStoppedServerFailsAForwardedCallWithinEightSeconds) {
    call("set_setting", {"language", "ar"});
    auto remote = approved_client("WS-STOP");
    EXPECT_EQ(remote->get_setting("language"), "ar");
    stop_server();
    EXPECT_EQ(net::RemoteOptions{}.timeout, 8s) << "connecting and every receive are bounded";
    EXPECT_THROW(remote->call(Actor::anonymous(), "get_branch_language", {1}, Json::object()), net::RemoteError);
    EXPECT_EQ(remote->get_setting("language", "fallback"), "fallback");
    Json probe = remote->execute_request(net::kGetSettingSql, {"setup_completed"});
    EXPECT_TRUE(net::RemoteDatabase::is_client_failure(probe)) << probe.dump();
}

TEST_F(LanServerTest, AServerThatNeverAnswersFailsTheCallInTheClientsTime) {
    // A listener whose connections are never served: the client's receive bound (8 s, here 300 ms) ends the wait.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    net::RemoteOptions options;
    options.timeout = 300ms;
    options.register_now = false;
    options.port = ntohs(address.sin_port);
    net::RemoteDatabase hanging("127.0.0.1", "WS-X", std::string(64, 'a'), nullptr, options);
    Json answer = hanging.execute_request(net::kGetSettingSql, {"x"});
    EXPECT_TRUE(net::RemoteDatabase::is_client_failure(answer)) << answer.dump();
    EXPECT_EQ(answer["message"], "timed out");
    EXPECT_THROW(hanging.call(Actor::anonymous(), "get_branch_language", {1}, Json::object()), net::RemoteError);
    ::close(listener);
}

}  // namespace
}  // namespace orvessa::testing
