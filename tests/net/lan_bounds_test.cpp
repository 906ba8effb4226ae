// Every peer is bounded: oversized, slow, silent, malformed and hostile requests never hold or crash the server.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

#include "tests/net/lan_fixture.hpp"

namespace orvessa::testing {
namespace {

using namespace std::chrono_literals;

class LanBoundsTest : public LanTest {
protected:
    net::LanServerOptions server_options() const override {
        net::LanServerOptions options = LanTest::server_options();
        options.max_request_bytes = 1u << 20;
        options.io_timeout = 700ms;
        options.max_connections = 16;
        return options;
    }
    // A normal request through a real client, answered.
    void expect_served(net::RemoteDatabase& remote) {
        EXPECT_EQ(remote.call(Actor::anonymous(), "get_branch_language", {1, "ar"}, Json::object()), "ar");
    }
    // A fingerprint of everything a hostile request could have changed.
    Json store_state() {
        return query("SELECT (SELECT COUNT(*) FROM users) AS users, (SELECT COUNT(*) FROM settings) AS settings, "
                     "(SELECT COUNT(*) FROM lan_devices) AS devices, (SELECT COUNT(*) FROM products) AS products, "
                     "(SELECT group_concat(status) FROM lan_devices) AS statuses");
    }
};

TEST_F(LanBoundsTest, AnOversizedRequestIsRefusedAndTheServerGoesOn) {
    auto remote = approved_client("WS-BIG");
    RawAnswer answer = raw_exchange(port(), std::string(3u << 20, ' '), true, 5s);
    EXPECT_TRUE(answer.closed);
    if (!answer.bytes.empty()) {
        EXPECT_EQ(answer.json()["message"], "request_too_large");
    }
    // Through the client: the refusal is an error, never a crash or a hang.
    Actor boss = login(*remote, "boss", "pw-boss");
    EXPECT_ANY_THROW(remote->call(boss, "set_setting", {"receipt_footer", std::string(2u << 20, 'x')}, Json::object()));
    expect_served(*remote);
}

TEST_F(LanBoundsTest, ASilentClientTimesOutWithoutHoldingTheServer) {
    stop_server();
    net::LanServerOptions options = server_options();
    options.io_timeout = 5s;  // long enough that the silent peers are surely still held while others are served
    start_server(options);
    auto remote = approved_client("WS-Q");
    SilentPeer silent(port());
    SilentPeer half(port());
    ::send(half.fd(), "{\"action\": \"ca", 14, MSG_NOSIGNAL);  // starts a request and never ends it
    for (int i = 0; i < 5; ++i) expect_served(*remote);
    EXPECT_FALSE(silent.closed_by_server(0ms)) << "others were answered while the silent peers were still held";
    EXPECT_TRUE(silent.closed_by_server(20s)) << "the silent peer is cut off at the server's bound";
    EXPECT_TRUE(half.closed_by_server(20s));
    expect_served(*remote);
}

TEST_F(LanBoundsTest, BeyondTheConnectionCapPeersAreToldTheServerIsBusyAndServedAgainLater) {
    auto remote = approved_client("WS-CAP");
    std::vector<std::unique_ptr<SilentPeer>> hogs;
    for (int i = 0; i < 16; ++i) hogs.push_back(std::make_unique<SilentPeer>(port()));
    std::this_thread::sleep_for(100ms);
    Json busy = raw_exchange(port(), "{}", true, 2s).json();
    EXPECT_EQ(busy["message"], "server_busy");
    for (auto& hog : hogs) EXPECT_TRUE(hog->closed_by_server(3s));
    std::this_thread::sleep_for(100ms);
    expect_served(*remote);
}

// One machine holding idle connections gets its share and no more; machines nobody approved never take the
// slots kept for approved devices; a connection that sends nothing is closed long before the request deadline.
TEST_F(LanBoundsTest, IdleConnectionsOfOneMachineNeverStarveTheApprovedDevices) {
    stop_server();
    net::LanServerOptions options = server_options();
    options.max_connections = 8;
    options.max_connections_per_address = 3;
    options.reserved_for_approved = 2;
    options.first_bytes_timeout = 4s;
    options.io_timeout = 120s;
    start_server(options);
    auto remote = approved_client("WS-KEPT");
    expect_served(*remote);  // its address (127.0.0.1) is now that of an approved device

    auto open_from = [&](const char* source, int count) {
        std::vector<std::unique_ptr<SilentPeer>> peers;
        for (int i = 0; i < count; ++i) peers.push_back(std::make_unique<SilentPeer>(port(), source));
        std::this_thread::sleep_for(200ms);
        return peers;
    };
    auto held = [](std::vector<std::unique_ptr<SilentPeer>>& peers) {
        int count = 0;
        for (auto& peer : peers) count += peer->closed_by_server(100ms) ? 0 : 1;
        return count;
    };
    auto first = open_from("127.0.0.2", 5);
    EXPECT_EQ(held(first), 3) << "one machine gets its share; the rest are told the server is busy";
    auto second = open_from("127.0.0.3", 3);
    EXPECT_EQ(held(second), 3);
    auto third = open_from("127.0.0.4", 1);
    EXPECT_EQ(held(third), 0) << "the last two slots are kept for approved devices";
    expect_served(*remote);
    expect_served(*remote);

    for (auto* peers : {&first, &second})
        for (auto& peer : *peers) EXPECT_TRUE(peer->closed_by_server(30s)) << "silent peers end at the first-bytes deadline";
    std::this_thread::sleep_for(100ms);
    auto later = open_from("127.0.0.4", 1);
    EXPECT_EQ(held(later), 1) << "once the idle ones are gone, the new machine is let in";
}

TEST_F(LanBoundsTest, HostileAndBrokenRequestsNeverCrashTheServerNorChangeTheStore) {
    auto remote = approved_client("WS-FUZZ");
    Json before = store_state();
    std::string genuine =
        signed_request({{"action", "call"}, {"method", "get_branch_language"}, {"args", {1, "ar"}}}, "WS-FUZZ");

    std::vector<std::string> cases = {
        "", "{", "}", "[]", "null", "42", "\"text\"", "{\"action\": 1}", "{\"action\": \"call\"}",
        "{\"action\": \"register\"}", "{\"action\": \"register\", \"device_info\": []}",
        "{\"action\": \"execute\", \"machine_id\": \"WS-FUZZ\"}",
        "{\"action\": \"call\", \"machine_id\": \"WS-FUZZ\", \"auth\": {\"ts\": \"x\", \"nonce\": [], \"mac\": 1}}",
        "{\"action\": \"call\", \"machine_id\": [\"WS-FUZZ\"]}", "{\"machine_id\": \"WS-FUZZ\", \"auth\": null}",
        std::string(200000, '['), std::string(100, '[') + std::string(100, ']'),
        "{\"a\":" + std::string(100000, '{'), "{\"action\": \"call\", \"method\": \"\xff\xfe\xc0\xaf\"}",
        "\xef\xbb\xbf{\"action\": \"call\"}", std::string("{\"action\": \"call\0\"}", 19),
        "{\"action\": \"call\", \"machine_id\": \"WS-FUZZ\", \"args\": [1e999]}",
    };
    // Every prefix of a genuine signed request is truncated, unsigned or unreadable.
    for (size_t cut = 0; cut < genuine.size(); cut += 23) cases.push_back(genuine.substr(0, cut));
    // Random bytes and random mutations of the genuine request.
    std::mt19937 random(20261215);
    for (int i = 0; i < 60; ++i) {
        std::string bytes(random() % 400, '\0');
        for (char& c : bytes) c = static_cast<char>(random() % 256);
        cases.push_back(bytes);
        std::string mutated = genuine;
        for (int k = 0; k < 3; ++k) mutated[random() % mutated.size()] = static_cast<char>(random() % 256);
        cases.push_back(mutated);
    }

    std::atomic<bool> done{false};
    std::atomic<int> served{0}, failed{0};
    std::thread prober([&] {
        while (!done) {
            try {
                if (remote->call(Actor::anonymous(), "get_branch_language", {1, "ar"}, Json::object()) == "ar") ++served;
            } catch (...) {
                ++failed;
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    // Slow peers that drip a request a byte at a time alongside.
    std::vector<std::thread> drips;
    for (int d = 0; d < 3; ++d)
        drips.emplace_back([this] {
            SilentPeer slow(port());
            for (int i = 0; i < 40 && ::send(slow.fd(), "[", 1, MSG_NOSIGNAL) == 1; ++i) std::this_thread::sleep_for(50ms);
        });
    std::vector<std::thread> senders;
    std::atomic<size_t> next{0};
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            for (size_t i = next++; i < cases.size(); i = next++) {
                RawAnswer answer = raw_exchange(port(), cases[i], i % 5 != 0, 3s);
                if (!answer.bytes.empty()) {
                    Json response = answer.json();
                    EXPECT_TRUE(response.is_object()) << "case " << i << " got unreadable bytes";
                    EXPECT_NE(response.value("status", ""), "success") << "case " << i << ": " << answer.bytes;
                }
            }
        });
    for (auto& sender : senders) sender.join();
    for (auto& drip : drips) drip.join();
    done = true;
    prober.join();
    EXPECT_GT(served.load(), 0);
    EXPECT_EQ(failed.load(), 0) << "a normal request was refused while hostile ones were served";
    // "register" cases may add pending devices only through a valid registration; none here carries one.
    EXPECT_EQ(store_state(), before);
    expect_served(*remote);
    // The genuine request still works (it was never sent whole).
    EXPECT_EQ(sealed_exchange(genuine).json()["status"], "success");
}

TEST_F(LanBoundsTest, RegistrationsCannotFillTheDeviceTable) {
    for (int i = 0; i < 60; ++i) client("WS-FLOOD-" + std::to_string(i));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lan_devices"), 50);
    Json refused = client("WS-ONE-MORE")->register_device();
    EXPECT_EQ(refused["code"], "too_many_pending_devices");
    Json overlong = client(std::string(500, 'W'))->register_device();
    EXPECT_EQ(overlong["status"], "error");
}

}  // namespace
}  // namespace orvessa::testing
