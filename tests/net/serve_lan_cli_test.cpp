// orvessa-cli serve-lan: a headless server that a LAN client reaches, stopped cleanly by SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

// Runs orvessa-cli as separate processes: one serves a store over a pipe, the others set the store
// up, register a client, approve it and call through it. The server's output reaches the test only
// through read_line, so pid, start message and stop message have to be read in that order.
// read_line keeps the newline and gives an empty string at end of stream.
std::string read_line(FILE* from) {
    char buffer[512];
    return std::fgets(buffer, sizeof buffer, from) ? std::string(buffer) : std::string();
}

TEST(ServeLanCli, ServesTheStoreToAnApprovedClientUntilTerminated) {
    TempDir temp;
    std::string cli = "'" + (build_dir() / "cli" / "orvessa-cli").string() + "'";
    std::string store = "--db '" + (temp.path() / "store.db").string() + "'";
    ASSERT_EQ(run_command(cli + " " + store + " init", temp.path()).status, 0);
    ASSERT_EQ(run_command(cli + " " + store + " call set_setting '[\"store_name\", \"Corner\"]'", temp.path()).status, 0);

    // The shell prints its pid, then becomes the server.
    FILE* server = ::popen(("echo $$; exec " + cli + " " + store + " serve-lan --host 127.0.0.1 --port 0 2>&1").c_str(), "r");
    ASSERT_NE(server, nullptr);
    // stoi stops at the newline that read_line leaves in place.
    pid_t pid = std::stoi(read_line(server));
    std::string started = read_line(server);
    ASSERT_EQ(started.rfind("LAN Server started on 127.0.0.1:", 0), 0u) << started;
    std::string port = started.substr(started.rfind(':') + 1);
    port.erase(port.find_last_not_of("\r\n") + 1);

    std::string client = cli + " --remote 127.0.0.1:" + port + " --data-dir '" + (temp.path() / "till").string() + "'";
    CommandResult registered = run_command(client + " register", temp.path());
    ASSERT_EQ(registered.status, 0) << registered.err;
    Json answer = Json::parse(registered.out);
    EXPECT_EQ(answer["device_status"], "pending");
    EXPECT_EQ(run_command(client + " call get_setting '[\"store_name\"]'", temp.path()).err, "device_not_approved\n");
    std::string approve = cli + " " + store + " call set_lan_device_status '[\"" + answer["machine_id"].get<std::string>() +
                          "\", \"approved\"]'";
    ASSERT_EQ(run_command(approve, temp.path()).status, 0);
    CommandResult read = run_command(client + " call get_setting '[\"store_name\"]'", temp.path());
    EXPECT_EQ(read.out, "\"Corner\"\n") << read.err;
    // Approval covers the device, not a user: the setting could be read, but adding a user still
    // needs a login.
    CommandResult refused = run_command(client + " call add_user '[\"x\", \"pw\", \"X\", \"admin\", 1]'", temp.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("login_required"), std::string::npos) << refused.err;

    ::kill(pid, SIGTERM);
    EXPECT_EQ(read_line(server), "LAN Server stopped\n");
    // pclose returns the wait status, so 0 means the server exited by itself with code 0; death by
    // the signal would give another value.
    EXPECT_EQ(::pclose(server), 0);
}

}  // namespace
}  // namespace orvessa::testing
