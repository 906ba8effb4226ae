// The test fixture's template copy against a real initialize: a copy must be what initialize gives a new file.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using orvessa::testing::copy_initialized_template;
using orvessa::testing::StoreTest;
using orvessa::testing::TempDir;

namespace {

class InitializedStoreTest : public StoreTest {
protected:
    bool copy_template() const override { return false; }
};

std::vector<std::string> sorted_rows(Connection& c, const std::string& sql) {
    std::vector<std::string> rows;
    for (const Json& row : c.query(sql, nullptr)) rows.push_back(row.dump());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::set<std::string> file_names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

}  // namespace

TEST_F(InitializedStoreTest, ATemplateCopyHasTheSameSchemaRowsFilesAndStateAsInitialize) {
    TempDir other;
    Database copy((other.path() / "store.db").string());
    copy_initialized_template(copy);
    Connection& fresh = conn();
    Connection& copied = copy.get_connection();

    std::vector<std::string> schema = sorted_rows(fresh, "SELECT type, name, tbl_name, sql FROM sqlite_master");
    ASSERT_GT(schema.size(), 100u);
    EXPECT_EQ(sorted_rows(copied, "SELECT type, name, tbl_name, sql FROM sqlite_master"), schema);

    // Every row of every table. Set aside: columns SQLite fills with the wall clock (CURRENT_TIMESTAMP, not the
    // test clock) and the administrator's password hash, which has a random salt.
    size_t seeded_rows = 0;
    for (const Json& table : fresh.query("SELECT name FROM sqlite_master WHERE type = 'table'", nullptr)) {
        std::string name = table["name"];
        std::string columns;
        for (const Json& column : fresh.query("PRAGMA table_info(\"" + name + "\")", nullptr)) {
            if (column["dflt_value"] == "CURRENT_TIMESTAMP") continue;
            if (name == "users" && column["name"] == "password_hash") continue;
            columns += (columns.empty() ? "\"" : ", \"") + column["name"].get<std::string>() + "\"";
        }
        std::string sql = "SELECT " + columns + " FROM \"" + name + "\"";
        std::vector<std::string> expected = sorted_rows(fresh, sql);
        seeded_rows += expected.size();
        EXPECT_EQ(sorted_rows(copied, sql), expected) << name;
    }
    EXPECT_GT(seeded_rows, 0u);

    for (const char* pragma : {"PRAGMA journal_mode", "PRAGMA foreign_keys", "PRAGMA user_version", "PRAGMA page_size"})
        EXPECT_EQ(copied.scalar(pragma, nullptr), fresh.scalar(pragma, nullptr)) << pragma;
    EXPECT_EQ(file_names(other.path()), file_names(temp.path()));
    EXPECT_EQ(copied.scalar("PRAGMA integrity_check", nullptr), Json("ok"));
}
