// Start-up's store choice: local without an administrator, LAN client when it answers, local when it does not.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "app/store_choice.hpp"
#include "net/lan_server.hpp"
#include "store/core/paths.hpp"
#include "store/core/sqlite.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using namespace orvessa::testing;
namespace fs = std::filesystem;

namespace {

// Calls choose_store as a client machine would, while the fixture's own store plays the
// administrator. The client has a separate folder, and the "admin_ip" in its config decides the
// path: without one the local store is opened, with one the administrator is tried first and a
// failure leads back to the local store with a reason. The LAN case runs a real server on the
// loopback address in a second thread.
class StoreChoiceTest : public StoreTest {
protected:
    fs::path client_folder() {
        fs::path folder = temp.path() / "client";
        // Does nothing if the folder is there, so the helpers can call this in any order.
        fs::create_directories(folder);
        return folder;
    }
    void set_admin_ip(const std::string& address) {
        update_local_config(client_folder(), [&](Json& c) { c["admin_ip"] = address; }, -1);
    }
    fs::path client_db() { return client_folder() / "orvesa_pos.db"; }
};

TEST_F(StoreChoiceTest, WithoutAnAdministratorTheLocalStoreIsOpenedAndInitialized) {
    StoreChoice choice = choose_store(client_folder(), client_db(), "WS-LOCAL");
    ASSERT_FALSE(choice.is_remote());
    EXPECT_TRUE(choice.fallback_reason.empty());
    EXPECT_FALSE(choice.store().is_remote());
    // A count can only be read if the table exists, so this shows the new store was initialized.
    EXPECT_TRUE(choice.local->get_connection().scalar("SELECT COUNT(*) FROM users", Json::array()).has_value());
}

TEST_F(StoreChoiceTest, AnUnreachableAdministratorFallsBackToTheLocalStore) {
    // A port where nothing listens: the connection is refused.
    set_admin_ip("127.0.0.1:1");
    StoreChoice choice = choose_store(client_folder(), client_db(), "WS-FALLBACK");
    ASSERT_FALSE(choice.is_remote());
    EXPECT_FALSE(choice.fallback_reason.empty());
    EXPECT_TRUE(fs::exists(client_db()));
}

TEST_F(StoreChoiceTest, AnAnsweringAdministratorMakesThisALanClientEvenBeforeApproval) {
    call("set_setting", {"setup_completed", "1"});
    net::LanServerOptions options;
    options.host = "127.0.0.1";
    // Port 0 lets the system pick a free port. The real one is known only once the server listens,
    // hence the wait before it goes into the config.
    options.port = 0;
    options.quiet = true;
    net::LANServer server(*db, options);
    std::thread serving([&] { server.start(); });
    ASSERT_TRUE(server.wait_until_listening(std::chrono::seconds(10)));
    set_admin_ip("127.0.0.1:" + std::to_string(server.port()));

    StoreChoice choice = choose_store(client_folder(), client_db(), "WS-CLIENT");
    ASSERT_TRUE(choice.is_remote()) << choice.fallback_reason;
    EXPECT_TRUE(choice.store().is_remote());
    EXPECT_FALSE(fs::exists(client_db())) << "a LAN client opens no local store";
    // The secret handed over at registration is kept in the client's config, so the next start signs with it.
    std::string secret = read_local_config(client_folder()).value("lan_device_secret", std::string());
    EXPECT_EQ(secret, scalar("SELECT secret FROM lan_devices WHERE machine_id = 'WS-CLIENT'"));
    EXPECT_EQ(choice.store().get_setting("setup_completed", "0"), "0") << "pending: defaults only";

    // Approval reaches the store that is already open: the same object now returns the server's
    // value.
    call("set_lan_device_status", {"WS-CLIENT", "approved"});
    EXPECT_EQ(choice.store().get_setting("setup_completed", "0"), "1");
    StoreChoice restarted = choose_store(client_folder(), client_db(), "WS-CLIENT");
    ASSERT_TRUE(restarted.is_remote());
    EXPECT_EQ(restarted.store().get_setting("setup_completed", "0"), "1");

    // Stopping comes first because the thread is inside start(); joining before that would wait
    // for a server nobody ends.
    server.stop();
    serving.join();
}

}  // namespace
