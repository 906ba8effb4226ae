// The audit trail: escaped values, joining the caller's transaction and never failing the caller.
#include <nlohmann/json.hpp>

#include "store/access/audit.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

TEST_F(StoreTest, ArabicValuesAreStoredJsonEscapedAndTheDescriptionAsItIs) {
    log_audit(*db, 1, "UPDATE", "products", 7, Json{{"name", "قهوة"}}, Json{{"name", "شاي"}, {"price", 2.5}},
              "تعديل منتج");
    Json row = query("SELECT * FROM audit_logs")[0];
    EXPECT_EQ(row["old_values"], R"({"name":"\u0642\u0647\u0648\u0629"})");
    EXPECT_EQ(row["new_values"], R"({"name":"\u0634\u0627\u064a","price":2.5})");
    EXPECT_EQ(row["description"], "تعديل منتج");
    EXPECT_EQ(row["user_id"], 1);
    EXPECT_EQ(row["record_id"], 7);
    EXPECT_EQ(row["timestamp"], "2026-03-14 22:30:00");  // the store's clock, in UTC like CURRENT_TIMESTAMP
    EXPECT_EQ(Json::parse(row["old_values"].get<std::string>())["name"], "قهوة");
}

TEST_F(StoreTest, EmptyValuesAreStoredAsNull) {
    call("log_audit", {1, "DELETE", "customers", 3, Json::object(), nullptr});
    Json row = query("SELECT old_values, new_values, description FROM audit_logs")[0];
    EXPECT_TRUE(row["old_values"].is_null());
    EXPECT_TRUE(row["new_values"].is_null());
    EXPECT_TRUE(row["description"].is_null());
}

TEST_F(StoreTest, InsideTheCallersTransactionTheRecordSharesItsFate) {
    {
        WriteTransaction caller(*db);
        conn().execute("INSERT INTO customers (name) VALUES ('rolled back')", nullptr);
        log_audit(*db, 1, "CREATE", "customers", 1, nullptr, nullptr, "x");
        // Left without commit, as when the caller throws.
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM customers WHERE name = 'rolled back'"), 0);

    WriteTransaction caller(*db);
    conn().execute("INSERT INTO customers (name) VALUES ('kept')", nullptr);
    log_audit(*db, 1, "CREATE", "customers", 1, nullptr, nullptr, "x");
    // Another connection sees nothing yet: the caller's work was not committed early.
    Connection other(db->db_path());
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM audit_logs", nullptr), 0);
    caller.commit();
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM audit_logs", nullptr), 1);
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM customers WHERE name = 'kept'", nullptr), 1);
}

TEST_F(StoreTest, AFailingAuditNeverFailsItsCallerNorSpoilsItsTransaction) {
    WriteTransaction caller(*db);
    conn().execute("INSERT INTO customers (name) VALUES ('kept')", nullptr);
    conn().exec("ALTER TABLE audit_logs RENAME TO audit_logs_away");
    EXPECT_NO_THROW(log_audit(*db, 1, "CREATE", "customers", 1, nullptr, nullptr, "x"));
    conn().exec("ALTER TABLE audit_logs_away RENAME TO audit_logs");
    caller.commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM customers WHERE name = 'kept'"), 1);
    EXPECT_EQ(call("get_audit_logs"), Json::array());
}

TEST_F(StoreTest, TheSystemsUserZeroIsKeptWithoutAUser) {
    call("log_audit", {0, "SYSTEM_RESET", "all"}, {{"description", "reset"}});
    Json rows = query("SELECT user_id, action FROM audit_logs");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0]["user_id"].is_null());
    EXPECT_EQ(rows[0]["action"], "SYSTEM_RESET");
}

TEST_F(StoreTest, AuditLogsComeNewestFirstWithTheUsersName) {
    for (int i = 1; i <= 3; ++i) {
        log_audit(*db, 1, "UPDATE", "products", i, nullptr, nullptr, std::nullopt);
        test_clock->advance(std::chrono::seconds(1));
    }
    Json logs = call("get_audit_logs", {2});
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0]["record_id"], 3);
    EXPECT_EQ(logs[1]["record_id"], 2);
    EXPECT_EQ(logs[0]["user_name"], "مدير النظام");
}

}  // namespace
}  // namespace orvessa::testing

namespace orvessa::testing {
namespace {

TEST_F(StoreTest, TheAuditSearchFiltersByUserTableActionAndLocalDay) {
    log_audit(*db, 1, "CREATE", "products", 1, nullptr, Json{{"name", "a"}}, "one");
    log_audit(*db, 1, "UPDATE", "products", 1, nullptr, Json{{"name", "b"}}, "two");
    log_audit(*db, 2, "CREATE", "customers", 5, nullptr, Json{{"name", "c"}}, "three");
    auto count = [&](Json kwargs) { return call("search_audit_logs", Json::array(), kwargs).size(); };
    EXPECT_EQ(count(Json::object()), 3u);
    EXPECT_EQ(count({{"user_id", 1}}), 2u);
    EXPECT_EQ(count({{"table_name", "products"}, {"action", "CREATE"}}), 1u);
    // Written at 22:30 UTC on the 14th, which is the 15th in the shop's zone.
    EXPECT_EQ(count({{"date_from", "2026-03-15"}, {"date_to", "2026-03-15"}}), 3u);
    EXPECT_EQ(count({{"date_to", "2026-03-14"}}), 0u);
    Json facets = call("get_audit_log_facets");
    EXPECT_EQ(facets["tables"], Json::array({"customers", "products"}));
    EXPECT_EQ(facets["actions"], Json::array({"CREATE", "UPDATE"}));
}

}  // namespace
}  // namespace orvessa::testing
