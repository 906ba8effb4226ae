// Language-pack releases and the per-workstation sync that runs at every start.
#include <gtest/gtest.h>

#include "tests/support/store_fixture.hpp"

using orvessa::Json;
using orvessa::testing::StoreTest;

// The highest id decides which release is latest: "ar" carries the larger version string, yet it
// must not surface when "en" is asked for.
TEST_F(StoreTest, LatestLanguagePackIsTheHighestIdOfItsLanguage) {
    EXPECT_TRUE(call("get_latest_language_pack", Json::array({"en"})).is_null());
    Json first = call("register_language_pack_release", Json::array({"en", "1.0", "hash-a"}));
    call("register_language_pack_release", Json::array({"ar", "9.0", "hash-z"}));
    // The padded " en " must land under the same language as "en"; otherwise the lookup below
    // would still return version 1.0.
    Json second = call("register_language_pack_release", Json::array({" en ", "1.1", "hash-b", "cloud"}));
    EXPECT_GT(second.get<int64_t>(), first.get<int64_t>());
    Json latest = call("get_latest_language_pack", Json::array({"en"}));
    EXPECT_EQ(latest["id"], second);
    EXPECT_EQ(latest["pack_version"], "1.1");
    EXPECT_EQ(latest["content_hash"], "hash-b");
    EXPECT_EQ(latest["source"], "cloud");
    // The newest row overall is an "en" one, so this lookup works only if the language is filtered
    // first. The "ar" release was registered without a source, which reads back as "local".
    EXPECT_EQ(call("get_latest_language_pack", Json::array({"ar"}))["source"], "local");
}

TEST_F(StoreTest, SyncWithoutAnyReleaseNeedsNothing) {
    Json result = call("sync_client_language_pack", Json::array({"machine-1", "en"}));
    EXPECT_EQ(result, Json({{"needs_update", false}, {"latest", nullptr}, {"client", nullptr}}));
    // A sync that finds no release must not leave a state row behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM client_language_pack_state"), 0);
}

TEST_F(StoreTest, SyncNeedsAnUpdateOncePerNewHashAndPerWorkstation) {
    call("register_language_pack_release", Json::array({"en", "1.0", "hash-a"}));
    Json first = call("sync_client_language_pack", Json::array({"machine-1", "en"}));
    EXPECT_TRUE(first["needs_update"].get<bool>());
    EXPECT_TRUE(first["client"].is_null());
    EXPECT_EQ(first["latest"]["content_hash"], "hash-a");

    // The first sync already stored hash-a for machine-1, so this one finds nothing to do. The
    // padding must be trimmed, or the call would count as a new workstation and need the update
    // again.
    Json second = call("sync_client_language_pack", Json::array({" machine-1 ", "en "}));
    EXPECT_FALSE(second["needs_update"].get<bool>());
    EXPECT_EQ(second["client"]["pack_version"], "1.0");

    // Another workstation has its own state.
    EXPECT_TRUE(call("sync_client_language_pack", Json::array({"machine-2", "en"}))["needs_update"].get<bool>());

    // A release with the same hash (a re-publish) is not an update; a different hash is, once.
    call("register_language_pack_release", Json::array({"en", "1.0.1", "hash-a"}));
    // The version moved from 1.0 to 1.0.1 but the hash did not, so the comparison must rest on the
    // hash alone.
    EXPECT_FALSE(call("sync_client_language_pack", Json::array({"machine-1", "en"}))["needs_update"].get<bool>());
    call("register_language_pack_release", Json::array({"en", "2.0", "hash-b"}));
    Json updated = call("sync_client_language_pack", Json::array({"machine-1", "en"}));
    EXPECT_TRUE(updated["needs_update"].get<bool>());
    EXPECT_EQ(updated["client"]["content_hash"], "hash-a");  // the state as it was before
    EXPECT_FALSE(call("sync_client_language_pack", Json::array({"machine-1", "en"}))["needs_update"].get<bool>());

    // After several syncs machine-1 must still have a single row for "en", updated in place rather
    // than added to.
    Json state = query("SELECT pack_version, content_hash, applied_at FROM client_language_pack_state "
                       "WHERE machine_id = 'machine-1' AND lang_code = 'en'");
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0]["pack_version"], "2.0");
    EXPECT_EQ(state[0]["applied_at"], "2026-03-14 22:30:00");  // the fixed clock, UTC like created_at
}
