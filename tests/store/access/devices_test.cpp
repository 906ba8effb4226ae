// Workstation registration: the first becomes the primary device, later ones wait for approval.
#include <nlohmann/json.hpp>


#include "store/access/devices.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

Json flags(const Json& row) {
    Json result = Json::object();
    for (const char* flag : {"is_authorized", "can_pos", "can_inventory", "can_reports", "can_hr", "can_settings"})
        result[flag] = row[flag];
    return result;
}

const Json kAll = {{"is_authorized", 1}, {"can_pos", 1}, {"can_inventory", 1},
                   {"can_reports", 1},   {"can_hr", 1},  {"can_settings", 1}};
const Json kPending = {{"is_authorized", 0}, {"can_pos", 1}, {"can_inventory", 0},
                       {"can_reports", 0},   {"can_hr", 0},  {"can_settings", 0}};

TEST_F(StoreTest, TheFirstWorkstationIsAuthorisedAndTheSecondWaitsWithPosOnly) {
    call("register_device", {"WS-1", "الكاشير 1"});
    test_clock->advance(std::chrono::minutes(1));
    call("register_device", {"WS-2", "الكاشير 2"});
    EXPECT_EQ(flags(call("get_device_permissions", {"WS-1"})), kAll);
    EXPECT_EQ(flags(call("get_device_permissions", {"WS-2"})), kPending);
    EXPECT_TRUE(call("get_device_permissions", {"WS-3"}).is_null());

    Json devices = call("get_all_devices");
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]["machine_id"], "WS-2");  // newest first
}

TEST_F(StoreTest, RegisteringAgainUpdatesLastSeenAndPromotesOnlyWhenNoDeviceIsAuthorised) {
    call("register_device", {"WS-1", "a"});
    call("register_device", {"WS-2", "b"});
    test_clock->advance(std::chrono::hours(2));
    call("register_device", {"WS-2", "b"});
    Json second = call("get_device_permissions", {"WS-2"});
    EXPECT_EQ(flags(second), kPending);
    EXPECT_EQ(second["last_seen"], "2026-03-15 00:30:00");

    call("delete_device", {"WS-1"});
    EXPECT_TRUE(call("get_device_permissions", {"WS-1"}).is_null());
    call("register_device", {"WS-2", "b"});
    EXPECT_EQ(flags(call("get_device_permissions", {"WS-2"})), kAll);
}

TEST_F(StoreTest, DeviceUpdatesSetExactlyTheGivenFlags) {
    call("register_device", {"WS-1", "a"});
    call("register_device", {"WS-2", "b"});
    call("update_device_permissions",
         {"WS-2", {{"is_authorized", true}, {"can_reports", "1"}, {"device_name", "x"}, {"can_pos = 0 --", 1}}});
    Json expected = kPending;
    expected["is_authorized"] = 1;
    expected["can_reports"] = 1;
    Json row = call("get_device_permissions", {"WS-2"});
    EXPECT_EQ(flags(row), expected);
    EXPECT_EQ(row["device_name"], "b");  // only the six flags can be changed this way
    call("update_device_permissions", {"WS-2", {{"can_pos", 0}}});
    EXPECT_EQ(call("get_device_permissions", {"WS-2"})["can_pos"], 0);
}

}  // namespace
}  // namespace orvessa::testing
