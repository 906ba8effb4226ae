// Role permissions: the admin bypass, the seeded grants and grants that survive re-seeding and restarts.
#include <nlohmann/json.hpp>

#include "store/access/permissions.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

TEST_F(StoreTest, AdminPassesAnyKeyWhileOtherRolesNeedAGrantRow) {
    EXPECT_EQ(call("check_permission", {"admin", "no_such_permission"}), true);
    EXPECT_EQ(call("check_permission", {"cashier", "no_such_permission"}), false);
    EXPECT_EQ(call("check_permission", {"manager", "no_such_permission"}), false);
    // The bypass is for the exact role name only.
    EXPECT_FALSE(check_permission(*db, "Admin", "no_such_permission"));
}

struct Grant {
    const char* role;
    const char* key;
    bool allowed;
};

class SeededGrant : public StoreTest, public ::testing::WithParamInterface<Grant> {};

TEST_P(SeededGrant, HoldsAfterFirstStart) {
    EXPECT_EQ(check_permission(*db, GetParam().role, GetParam().key), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(Defaults, SeededGrant,
                         ::testing::Values(Grant{"manager", "invoice_reset", false},
                                           Grant{"manager", "users_manage", false},
                                           Grant{"manager", "pos_discount", true},
                                           Grant{"manager", "manager_approve_risky_actions", true},
                                           Grant{"cashier", "pos_access", true},
                                           Grant{"cashier", "pos_discount", false},
                                           Grant{"cashier", "accounting_ai_view", true},
                                           Grant{"accountant", "pos_access", false},
                                           Grant{"accountant", "period_close_execute", true},
                                           Grant{"accountant", "suppliers_manage", false}));

TEST_F(StoreTest, EveryRoleGetsARowForEveryKeyAndAdminIsGrantedAll) {
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM role_permissions"), 28 * 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM role_permissions WHERE role = 'admin' AND is_allowed = 1"), 28);
    Json cashier = call("get_role_permissions", {"cashier"});
    ASSERT_EQ(cashier.size(), 28u);
    EXPECT_EQ(cashier.begin().key(), "pos_access");
    EXPECT_EQ(cashier["products_view"], true);
    EXPECT_EQ(cashier["reports_view"], false);
}

TEST_F(StoreTest, AllPermissionsComeInTheEditorsOrderWithTheirNames) {
    Json all = call("get_all_permissions");
    ASSERT_EQ(all.size(), 28u);
    EXPECT_EQ(all.begin().key(), "pos_access");
    EXPECT_EQ(all.begin().value(), "الوصول لنقطة البيع");
    EXPECT_EQ((--all.end()).key(), "manager_approve_risky_actions");
    EXPECT_EQ(all["invoice_reset"], "إعادة تهيئة الفواتير");
}

TEST_F(StoreTest, EditedGrantsSurviveReseedingAndARestartWhileMissingOnesComeBack) {
    call("update_role_permission", {"manager", "users_manage", 1});
    call("update_role_permission", {"cashier", "pos_access", false});
    conn().execute("DELETE FROM role_permissions WHERE role = 'accountant' AND permission = 'banks_manage'", nullptr);
    call("init_default_permissions");

    db->close_connection();
    Database restarted(db->db_path());
    restarted.initialize();
    EXPECT_TRUE(check_permission(restarted, "manager", "users_manage"));
    EXPECT_FALSE(check_permission(restarted, "cashier", "pos_access"));
    EXPECT_TRUE(check_permission(restarted, "accountant", "banks_manage"));  // a missing key gets its default
    EXPECT_EQ(restarted.get_connection().scalar("SELECT COUNT(*) FROM role_permissions", nullptr), 28 * 4);
}

}  // namespace
}  // namespace orvessa::testing
