// Test fixture: a fresh store in a temporary folder, on a fixed clock, in a zone east of UTC.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "tests/support/temp_dir.hpp"

namespace orvessa::testing {

// 2026-03-14 22:30 UTC is 2026-03-15 01:30 in the test zone (UTC+3): local and UTC dates differ.
TimePoint fixed_test_time();
inline constexpr const char* kTestZone = "<+03>-3";

// Gives `target` (a Database on a new, empty file) the content initialize gives a new file on the test clock,
// copied from a template initialized once per process and zone (StoreTest::SetUp makes it). The copy goes
// through target's own connection, so the Database is in the state initialize leaves it in.
void copy_initialized_template(Database& target);

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Fixtures that need a bare file (no tables) override this.
    virtual bool initialize_store() const { return true; }
    // Tests of initialize itself override this to run it instead of copying the template.
    virtual bool copy_template() const { return true; }

    Connection& conn() { return db->get_connection(); }
    Json query(const std::string& sql, const Json& params = Json::array()) { return conn().query(sql, params); }
    Json scalar(const std::string& sql, const Json& params = Json::array()) {
        return conn().scalar(sql, params).value_or(Json(nullptr));
    }
    // Calls as the local owner (whoever opened the file); call_as checks the given caller's rights.
    Json call(const std::string& name, const Json& args = Json::array(), const Json& kwargs = Json::object()) {
        return db->call(Actor::local_owner(), name, args, kwargs);
    }
    Json call_as(const Actor& actor, const std::string& name, const Json& args = Json::array(),
                 const Json& kwargs = Json::object()) {
        return db->call(actor, name, args, kwargs);
    }

    TempDir temp;
    std::shared_ptr<FixedClock> test_clock;
    std::unique_ptr<Database> db;
};

}  // namespace orvessa::testing
