// Database path resolution and local_config.json round trips.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "store/core/paths.hpp"
#include "tests/support/temp_dir.hpp"

using namespace orvessa;
using orvessa::testing::TempDir;

namespace {
// Checks where the database file is placed, how local_config.json is read and updated, and where
// the data folder lives. Each test works in a temporary folder of its own. The config is changed
// through update_local_config, or overwritten with write_file when its content has to be wrong,
// and then read again to see the effect.
void write_file(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}
}  // namespace

TEST(DatabasePath, CustomPathIsUsedOnlyWhenItsFolderExists) {
    TempDir temp;
    fs::path share = temp.path() / "share";
    fs::create_directories(share);

    EXPECT_EQ(resolve_database_path(temp.path()), temp.path() / "orvesa_pos.db");  // no config

    // Only the folder share exists; pos.db itself was never created. The custom path is still
    // taken, so a new database can be started there.
    update_local_config(temp.path(), [&](Json& c) { c["custom_db_path"] = (share / "pos.db").string(); });
    EXPECT_EQ(resolve_database_path(temp.path()), share / "pos.db");

    // The folder gone was never created, so the path falls back to the default file.
    update_local_config(temp.path(), [&](Json& c) { c["custom_db_path"] = (temp.path() / "gone" / "pos.db").string(); });
    EXPECT_EQ(resolve_database_path(temp.path()), temp.path() / "orvesa_pos.db");

    update_local_config(temp.path(), [&](Json& c) { c["custom_db_path"] = nullptr; });
    EXPECT_EQ(resolve_database_path(temp.path()), temp.path() / "orvesa_pos.db");

    write_file(temp.path() / "local_config.json", "{not json");
    EXPECT_EQ(resolve_database_path(temp.path()), temp.path() / "orvesa_pos.db");
}

TEST(LocalConfig, WritersKeepEachOthersKeysAndBrokenFilesReadAsEmpty) {
    TempDir temp;
    EXPECT_EQ(read_local_config(temp.path()), Json::object());
    update_local_config(temp.path(), [](Json& c) { c["admin_ip"] = "192.0.2.10"; }, -1);
    // The second update must start from what is on disk; writing only its own key would lose
    // admin_ip.
    update_local_config(temp.path(), [](Json& c) { c["supabase_url"] = "https://example.invalid"; });
    Json config = read_local_config(temp.path());
    EXPECT_EQ(config["admin_ip"], "192.0.2.10");
    EXPECT_EQ(config["supabase_url"], "https://example.invalid");

    write_file(temp.path() / "local_config.json", "[1, 2]");  // valid JSON, but not an object
    EXPECT_EQ(read_local_config(temp.path()), Json::object());
}

TEST(DataFolder, LivesUnderLocalAppDataOrHome) {
    TempDir temp;
    const char* saved = std::getenv("LOCALAPPDATA");
    // The value is copied because the pointer from getenv may no longer hold after setenv changes
    // the variable.
    std::string saved_value = saved ? saved : "";
    setenv("LOCALAPPDATA", temp.path().c_str(), 1);
    EXPECT_EQ(data_folder(), temp.path() / "OrvesaPOS");
    EXPECT_TRUE(fs::is_directory(temp.path() / "OrvesaPOS"));
    // The environment is shared by the whole process. A variable that was not set before is
    // removed again, not left behind as an empty one.
    if (saved) setenv("LOCALAPPDATA", saved_value.c_str(), 1); else unsetenv("LOCALAPPDATA");
}
