// Integration readiness scores and secrets kept out of the snapshot; rejecting an analytics decision.
#include <gtest/gtest.h>

#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

// Checks the readiness score against settings switched on step by step, that the snapshot does not
// reveal the stored keys, and that an analytics decision can be rejected only once.
class IntegrationHealthTest : public AccountingTest {
protected:
    void set(const std::map<std::string, std::string>& values) {
        for (const auto& [key, value] : values) db->set_setting(key, value);
    }
};

TEST_F(IntegrationHealthTest, TheScoreAddsWhatIsReady) {
    struct Case {
        std::map<std::string, std::string> settings;
        int score;
    };
    const std::map<std::string, std::string> store = {
        {"ecommerce_url", "https://shop.example"}, {"ecommerce_consumer_key", "ck"}, {"ecommerce_consumer_secret", "cs"}};
    // The settings are never cleared between cases, so each score builds on the one before and the
    // order matters: 10 at first, 15 more for stock synchronisation, then 25 for each of the three
    // remaining groups.
    for (const Case& c : std::vector<Case>{
             {{{"ecommerce_sync_stock", "0"}}, 10},
             {{{"ecommerce_sync_stock", "1"}}, 25},
             {store, 50},
             {{{"ecommerce_auto_sync_orders", "1"}, {"lan_server_enabled", "1"}, {"customer_display_enabled", "1"}}, 75},
             {{{"api_access_token", "t"}, {"webhook_secret", "w"}}, 100}}) {
        set(c.settings);
        EXPECT_EQ(call("get_integration_health_snapshot")["score"], c.score);
    }
    Json snapshot = call("get_integration_health_snapshot");
    EXPECT_EQ(snapshot["checks"][0], (Json{{"name", "E-commerce Connection"}, {"status", "ready"}}));
    std::string shown = snapshot["settings"].dump();
    // The values are searched with their quotes, since a bare "t" or "w" would be found inside
    // ordinary words of the dump.
    for (const char* secret : {"\"ck\"", "\"cs\"", "\"t\"", "\"w\""}) EXPECT_EQ(shown.find(secret), std::string::npos);
    EXPECT_EQ(snapshot["settings"]["api_access_token_set"], true);
}

TEST_F(IntegrationHealthTest, OnlyAPendingDecisionIsRejected) {
    // No status is given, so the row starts with the table's default, which the first call accepts
    // as pending. The second call finds it rejected and returns false instead of throwing.
    conn().execute("INSERT INTO ai_decisions (decision_type, title) VALUES ('reorder', 'x')", Json::array());
    int64_t id = conn().last_insert_rowid();
    EXPECT_TRUE(call("reject_ai_decision", Json::array({id})).get<bool>());
    EXPECT_EQ(scalar("SELECT status FROM ai_decisions WHERE id = ?", Json::array({id})), "rejected");
    EXPECT_FALSE(call("reject_ai_decision", Json::array({id})).get<bool>());
}

}  // namespace
