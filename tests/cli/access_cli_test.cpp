// The access model through orvessa-cli: users, logins, access codes, permissions and devices.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.hpp"

using namespace orvessa::testing;
using Json = nlohmann::ordered_json;

namespace {

// Runs the built orvessa-cli as a separate process for each step and checks its status and output.
// SetUp creates the store with "init", and the database in the temporary folder carries users,
// codes and devices from one process to the next. Operations go through call, which builds on run
// and turns standard output back into JSON, so a test compares returned values directly.
class AccessCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run("init").status, 0); }

    CommandResult run(const std::string& arguments) {
        return run_command("'" + (build_dir() / "cli" / "orvessa-cli").string() + "' --db '" +
                               (temp.path() / "x.db").string() + "' " + arguments,
                           temp.path());
    }
    // Calls an operation with its arguments as a JSON array and returns the parsed result.
    Json call(const std::string& name, const Json& args) {
        // The JSON is wrapped in single quotes for the shell, so the arguments used here must not
        // contain one.
        auto result = run("call " + name + " '" + args.dump() + "'");
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        // After a failure the output may not be JSON, so a null value is returned and the test
        // goes on with the failure recorded.
        return result.status == 0 ? Json::parse(result.out) : Json();
    }

    TempDir temp;
};

TEST_F(AccessCli, UsersLogInOnlyWithTheirPassword) {
    Json id = call("add_user", {"lina", "pass word", "لينا", "cashier", 1});
    ASSERT_TRUE(id.is_number_integer());
    Json user = call("verify_login", {"lina", "pass word"});
    EXPECT_EQ(user["id"], id);
    EXPECT_EQ(user["full_name"], "لينا");
    EXPECT_FALSE(user.contains("password_hash"));
    // A wrong password is a normal answer: the command still ends with status 0 and returns null.
    EXPECT_TRUE(call("verify_login", {"lina", "wrong"}).is_null());
}

TEST_F(AccessCli, AGeneratedCodeLogsInTypedInLowerCaseWithSpaces) {
    std::string code = call("generate_access_code", {"manager", "tablet"}).get<std::string>();
    std::string typed = code;
    // The cast to unsigned char matters because tolower is undefined for negative values.
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Json user = call("verify_login_with_access_code", {"  " + typed + "  "});
    EXPECT_EQ(user["username"], "code_manager");
    EXPECT_EQ(user["auth_via_access_code"], 1);
    EXPECT_EQ(user["access_code_role"], "manager");
}

TEST_F(AccessCli, PermissionsAndDevices) {
    EXPECT_EQ(call("check_permission", {"admin", "anything"}), true);
    EXPECT_EQ(call("check_permission", {"cashier", "users_manage"}), false);
    EXPECT_EQ(call("check_permission", {"cashier", "pos_access"}), true);

    // The order counts: the first device registered in a new store is authorized at once, the
    // second is not.
    EXPECT_TRUE(call("register_device", {"WS-A", "front"}).is_null());
    EXPECT_TRUE(call("register_device", {"WS-B", "back"}).is_null());
    EXPECT_EQ(call("get_device_permissions", {"WS-A"})["is_authorized"], 1);
    Json second = call("get_device_permissions", {"WS-B"});
    EXPECT_EQ(second["is_authorized"], 0);
    EXPECT_EQ(second["can_pos"], 1);
    EXPECT_EQ(second["can_settings"], 0);
}

}  // namespace
