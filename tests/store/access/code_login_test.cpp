// Access codes and client-code logins: normalised typing, disabled codes and one internal user per role.
#include <nlohmann/json.hpp>

#include <regex>

#include "store/access/code_login.hpp"
#include "store/core/errors.hpp"
#include "store/access/passwords.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

std::string lower_with_spaces(std::string code) {
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "  " + code + " \t";
}

TEST_F(StoreTest, NewAccessCodesHaveTheirFormRoleAndTrimmedLabel) {
    std::string code = call("generate_access_code", {" Manager ", "  front till  "}).get<std::string>();
    EXPECT_TRUE(std::regex_match(code, std::regex("RMT-[A-Z0-9]{8}"))) << code;
    call("generate_access_code", {"cashier", "   "});
    Json codes = call("get_access_codes");
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[1]["code"], code);  // highest id first
    EXPECT_EQ(codes[1]["role"], "manager");
    EXPECT_EQ(codes[1]["label"], "front till");
    EXPECT_EQ(codes[1]["is_active"], 1);
    EXPECT_TRUE(codes[0]["label"].is_null());
}

TEST_F(StoreTest, AnAccessCodeForAnUnknownRoleIsRefused) {
    for (const char* role : {"owner", "", "supervisor"}) {
        try {
            call("generate_access_code", {role});
            FAIL() << role;
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), "Unsupported role for access code");
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM access_codes"), 0);
}

TEST_F(StoreTest, ACodeLogsInTrimmedAndUpperCasedUntilItIsDisabled) {
    std::string code = call("generate_access_code", {"accountant"}).get<std::string>();
    Json user = call("verify_login_with_access_code", {lower_with_spaces(code)});
    ASSERT_TRUE(user.is_object());
    EXPECT_EQ(user["username"], "code_accountant");
    EXPECT_EQ(user["full_name"], "دخول كود - محاسب");
    EXPECT_EQ(user["role"], "accountant");
    EXPECT_EQ(user["auth_via_access_code"], 1);
    EXPECT_EQ(user["access_code_role"], "accountant");
    EXPECT_FALSE(user.contains("password_hash"));

    int64_t id = scalar("SELECT id FROM access_codes").get<int64_t>();
    EXPECT_EQ(call("set_access_code_active", {id, 0}), true);
    EXPECT_TRUE(call("verify_login_with_access_code", {code}).is_null());
    EXPECT_EQ(call("set_access_code_active", {id + 100, 1}), false);
    EXPECT_TRUE(call("verify_login_with_access_code", {"   "}).is_null());
    EXPECT_TRUE(call("verify_login_with_access_code", {"RMT-NOPE0000"}).is_null());
}

TEST_F(StoreTest, AManagerCodeReusesItsOneCodeUserAndRepairsItWhenItDrifted) {
    std::string code = call("generate_access_code", {"manager"}).get<std::string>();
    Json first = call("verify_login_with_access_code", {code});
    Json second = call("verify_login_with_access_code", {code});
    EXPECT_EQ(first["id"], second["id"]);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM users WHERE username = 'code_manager'"), 1);
    EXPECT_EQ(first["full_name"], "دخول كود - مدير");

    // The code user cannot be opened with a password: its stored secret matches no password at all.
    std::string stored = scalar("SELECT password_hash FROM users WHERE username = 'code_manager'").get<std::string>();
    EXPECT_EQ(verify_password(stored, ""), PasswordMatch::No);
    EXPECT_EQ(verify_password(stored, stored), PasswordMatch::No);

    conn().execute("UPDATE users SET is_active = 0, role = 'cashier', full_name = 'x' WHERE username = 'code_manager'",
                   nullptr);
    Json repaired = call("verify_login_with_access_code", {code});
    EXPECT_EQ(repaired["id"], first["id"]);
    EXPECT_EQ(repaired["role"], "manager");
    EXPECT_EQ(repaired["is_active"], 1);
    EXPECT_EQ(repaired["full_name"], "دخول كود - مدير");
}

TEST_F(StoreTest, CodeUsersOfOtherRolesAreNamedAfterTheRole) {
    conn().execute("INSERT INTO access_codes (code, role) VALUES ('RMT-OLDROLE1', ' Auditor ')", nullptr);
    conn().execute("INSERT INTO access_codes (code, role) VALUES ('RMT-NOROLE01', '')", nullptr);
    EXPECT_EQ(call("verify_login_with_access_code", {"rmt-oldrole1"})["full_name"], "دخول كود - auditor");
    EXPECT_EQ(call("verify_login_with_access_code", {"rmt-norole01"})["username"], "code_cashier");
}

struct ClientCodeRole {
    const char* setting;  // nullptr: the setting is absent
    const char* role;
};

class ClientCodeLogin : public StoreTest, public ::testing::WithParamInterface<ClientCodeRole> {};

TEST_P(ClientCodeLogin, ActsInTheConfiguredRoleWithUnknownRolesCountingAsAdmin) {
    db->set_setting("customer_id_persistent_code", " orv-ab12cd34 ");
    if (GetParam().setting) db->set_setting("customer_code_login_role", std::string(GetParam().setting));
    Json user = call("verify_login_with_access_code", {"Orv-AB12cd34"});
    ASSERT_TRUE(user.is_object());
    EXPECT_EQ(user["access_code_role"], GetParam().role);
    EXPECT_EQ(user["username"], std::string("code_") + GetParam().role);
}

INSTANTIATE_TEST_SUITE_P(Roles, ClientCodeLogin,
                         ::testing::Values(ClientCodeRole{nullptr, "admin"}, ClientCodeRole{"Accountant", "accountant"},
                                           ClientCodeRole{"cashier", "cashier"}, ClientCodeRole{"owner", "admin"},
                                           ClientCodeRole{"", "admin"}));

TEST_F(StoreTest, TheClientCodeIsMadeOnceAndOnlyWhenAskedFor) {
    EXPECT_TRUE(call("verify_login_with_access_code", {"ORV-"}).is_null());
    EXPECT_FALSE(db->get_setting("customer_id_persistent_code").has_value());
    std::string code = get_or_create_client_code(*db);
    EXPECT_TRUE(std::regex_match(code, std::regex("ORV-[A-Z0-9]{8}"))) << code;
    EXPECT_EQ(get_or_create_client_code(*db), code);
    EXPECT_EQ(call("verify_login_with_access_code", {code})["access_code_role"], "admin");
}

}  // namespace
}  // namespace orvessa::testing
