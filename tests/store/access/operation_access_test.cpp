// The registry's door: every call is checked against the caller's stored role before anything runs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

class OperationAccessTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        cashier = Actor::user(call("add_user", {"till1", "pw-till", "Till One", "cashier", 1}).get<int64_t>(), "till1");
        manager = Actor::user(call("add_user", {"boss", "pw-boss", "Boss", "manager", 1}).get<int64_t>(), "boss");
        admin = Actor::user(scalar("SELECT id FROM users WHERE username = 'admin'").get<int64_t>(), "admin");
    }

    // The refusal's code, or "" when the call went through.
    std::string refusal(const Actor& actor, const std::string& name, const Json& args) {
        try {
            call_as(actor, name, args);
            return "";
        } catch (const PermissionDenied& denied) {
            EXPECT_FALSE(denied.english().empty()) << "a refusal speaks both languages";
            return denied.code();
        }
    }

    int64_t count(const std::string& sql) { return scalar(sql).get<int64_t>(); }

    Actor cashier, manager, admin;
};

struct GuardedCall {
    const char* name;
    Json args;
};

TEST_F(OperationAccessTest, ACashierIsRefusedWhatGrantsAccessWhileTheAdministratorIsAllowed) {
    const GuardedCall guarded[] = {
        {"add_user", {"mole", "pw", "Mole", "admin", 1}},
        {"generate_access_code", {"admin"}},
        {"set_setting", {"customer_id_persistent_code", "ORV-STOLEN1"}},
        {"get_setting", {"customer_id_persistent_code"}},
        {"get_access_codes", Json::array()},
        {"update_role_permission", {"cashier", "users_manage", 1}},
        {"change_password", {1, "taken-over"}},
    };
    int64_t users = count("SELECT COUNT(*) FROM users");
    for (const GuardedCall& c : guarded) {
        EXPECT_EQ(refusal(cashier, c.name, c.args), "permission_denied") << c.name;
        EXPECT_EQ(refusal(manager, c.name, c.args), "permission_denied") << c.name << " (users_manage is not seeded)";
    }
    // Nothing changed: no user, no code, no client code, no grant.
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), users);
    EXPECT_EQ(count("SELECT COUNT(*) FROM access_codes"), 0);
    EXPECT_TRUE(scalar("SELECT value FROM settings WHERE key = 'customer_id_persistent_code'").is_null());
    EXPECT_EQ(call("check_permission", {"cashier", "users_manage"}), false);

    for (const GuardedCall& c : guarded) EXPECT_EQ(refusal(admin, c.name, c.args), "") << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM access_codes"), 1);
}

// The returns, purchases, orders, back-office and LAN operations each name their right: a cashier whose role lacks it
// is refused before anything runs.
TEST_F(OperationAccessTest, TheBackOfficeReturnsPurchasesAndLanOperationsRefuseAUserWithoutTheirRight) {
    struct Declared {
        const char* name;
        Json args;
        const char* permission;
    };
    const Declared declared[] = {
        {"get_returned_quantities", {1}, "pos_access"},
        {"get_all_returns", Json::array(), "pos_access"},
        {"generate_purchase_number", Json::array(), "inventory_adjust"},
        {"get_products_page", Json::array(), "products_view"},
        {"get_category_product_counts", Json::array(), "products_view"},
        {"deactivate_product", {1}, "products_delete"},
        {"delete_category", {1}, "products_delete"},
        {"rename_category", {1, "x"}, "products_edit"},
        {"get_product_movements", {1}, "inventory_view"},
        {"get_lan_devices", Json::array(), "users_manage"},
        {"search_audit_logs", Json::array(), "users_manage"},
        {"get_recent_stock_adjustments", Json::array(), "inventory_view"},
        {"get_recent_warehouse_transfers", Json::array(), "inventory_view"},
        {"get_quotations", Json::array(), "pos_access"},
        {"convert_quotation_to_invoice", {1}, "pos_access"},
        {"create_special_order", Json::array({1, Json::array()}), "special_orders_manage"},
        {"allocate_special_order_stock", {1}, "special_orders_manage"},
        {"add_restaurant_table", {"T1"}, "settings_access"},
        {"clear_restaurant_table", {1}, "pos_access"},
        {"create_kitchen_ticket", Json::array({nullptr, Json::array()}), "pos_access"},
        {"update_kitchen_ticket_status", {1, "ready"}, "pos_access"},
    };
    for (const Declared& d : declared) {
        call("update_role_permission", {"cashier", d.permission, false});
        EXPECT_EQ(refusal(cashier, d.name, d.args), "permission_denied") << d.name;
    }
}

TEST_F(OperationAccessTest, TheDoorChecksLoginLocalOwnershipAndTheStoredRoleAtEveryCall) {
    // Before login only the login itself and harmless readings are open.
    EXPECT_EQ(refusal(Actor::anonymous(), "verify_login", {"till1", "wrong"}), "");
    EXPECT_EQ(refusal(Actor::anonymous(), "get_all_customers", Json::array()), "login_required");
    EXPECT_EQ(refusal(Actor::anonymous(), "get_setting", {"biometric_password"}), "login_required");
    EXPECT_EQ(refusal(Actor::anonymous(), "get_setting", {"store_name"}), "");
    // Maintenance that names no permission is for the machine's own owner, never a screen user.
    EXPECT_EQ(refusal(admin, "enforce_manager_approval", {"invoice_reset", "token"}), "local_owner_only");
    // Rights are read from the store at each call: a demoted or disabled user loses them at once.
    EXPECT_EQ(refusal(manager, "get_all_customers", Json::array()), "");
    conn().execute("UPDATE users SET role = 'cashier' WHERE id = ?", Json::array({manager.user_id}));
    EXPECT_EQ(refusal(manager, "add_customer", {"Someone"}), "permission_denied");
    conn().execute("UPDATE users SET is_active = 0 WHERE id = ?", Json::array({manager.user_id}));
    EXPECT_EQ(refusal(manager, "get_all_customers", Json::array()), "login_required");
    // An id that names nobody is nobody.
    EXPECT_EQ(refusal(Actor::user(987654, "ghost"), "get_all_customers", Json::array()), "login_required");
}

TEST_F(OperationAccessTest, AnActingUserNamedInTheArgumentsIsAlwaysTheCaller) {
    call_as(cashier, "log_audit", {admin.user_id, "GEMINI_EXECUTE", "products", 1, nullptr, nullptr, "typed by the till"});
    EXPECT_EQ(scalar("SELECT user_id FROM audit_logs WHERE description = 'typed by the till'"), cashier.user_id);
    call_as(cashier, "mark_user_message_seen", {admin.user_id, "founder"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM user_seen_messages WHERE user_id = " + std::to_string(admin.user_id)), 0);
}

TEST_F(OperationAccessTest, CodeUserNamesAreReservedAndASquattedNameLosesItsPassword) {
    for (const char* name : {"code_admin", "CODE_manager", "code_"}) {
        try {
            call("add_user", {name, "pw", "Squatter", "cashier", 1});
            ADD_FAILURE() << name;
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), "reserved_username") << name;
        }
    }
    // A row of that name from an older store, with a password someone knows, is taken over by the code login.
    conn().execute("INSERT INTO users (username, password_hash, full_name, role) "
                   "VALUES ('code_admin', 'x', 'دخول كود - مسؤول', 'admin')",
                   Json::array());
    call("change_password", {scalar("SELECT id FROM users WHERE username = 'code_admin'"), "known"});
    EXPECT_TRUE(call("verify_login", {"code_admin", "known"}).is_object());
    std::string code = call("generate_access_code", {"admin"}).get<std::string>();
    Json user = call("verify_login_with_access_code", {code});
    EXPECT_EQ(user["username"], "code_admin");
    EXPECT_TRUE(call("verify_login", {"code_admin", "known"}).is_null());
}

TEST_F(OperationAccessTest, UpdatesOfUsersThatDoNotExistFail) {
    try {
        call("change_password", {424242, "new"});
        ADD_FAILURE();
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "not_found");
    }
}

// A cashier sells, and spends points inside the sale; taking a customer's points away on their own and reading
// what the suppliers were paid belong to the roles that manage customers and suppliers.
TEST_F(OperationAccessTest, ACashierNeitherSpendsPointsOutsideASaleNorReadsSupplierCosts) {
    const int64_t customer = call("add_customer", Json::array({"منى"})).get<int64_t>();
    call("add_loyalty_points", {customer, 20});
    for (const GuardedCall& c : {GuardedCall{"redeem_loyalty_points", {customer, 10}}, GuardedCall{"get_purchase_items", {1}}})
        EXPECT_EQ(refusal(cashier, c.name, c.args), "permission_denied") << c.name;
    EXPECT_DOUBLE_EQ(scalar("SELECT loyalty_points FROM customers WHERE id = ?", {customer}).get<double>(), 20);
    EXPECT_EQ(refusal(manager, "redeem_loyalty_points", {customer, 10}), "");
    EXPECT_EQ(refusal(manager, "get_purchase_items", {1}), "");
    EXPECT_DOUBLE_EQ(scalar("SELECT loyalty_points FROM customers WHERE id = ?", {customer}).get<double>(), 10);
}

}  // namespace
}  // namespace orvessa::testing
