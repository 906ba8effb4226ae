// Branches: codes, the repair before listing, lookup by code and the two document languages.
#include <nlohmann/json.hpp>

#include <regex>

#include "store/access/branches.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

const std::regex kBranchCode("BR-[A-Z0-9]{6}");

TEST_F(StoreTest, ListingGivesEveryBranchACodeAndALanguage) {
    conn().execute("INSERT INTO branches (name, branch_code, language, is_active) VALUES ('b', '', '', 0)", nullptr);
    Json branches = call("get_all_branches");
    ASSERT_EQ(branches.size(), 1u);  // active branches only
    EXPECT_TRUE(std::regex_match(branches[0]["branch_code"].get<std::string>(), kBranchCode));
    Json repaired = query("SELECT branch_code, language FROM branches WHERE name = 'b'")[0];
    EXPECT_TRUE(std::regex_match(repaired["branch_code"].get<std::string>(), kBranchCode));
    EXPECT_EQ(repaired["language"], "ar");
    EXPECT_NE(repaired["branch_code"], branches[0]["branch_code"]);
    // A second listing keeps the codes.
    EXPECT_EQ(call("get_all_branches")[0]["branch_code"], branches[0]["branch_code"]);
}

TEST_F(StoreTest, NewBranchesAreFoundByTheirCodeTypedAnyWay) {
    int64_t id = call("add_branch", {"فرع الشمال", "نابلس", "0599"}).get<int64_t>();
    Json branch = query("SELECT * FROM branches WHERE id = ?", Json::array({id}))[0];
    std::string code = branch["branch_code"].get<std::string>();
    EXPECT_TRUE(std::regex_match(code, kBranchCode)) << code;
    EXPECT_EQ(branch["language"], "ar");

    std::string typed = code;
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(call("get_branch_by_code", {"  " + typed + " "})["id"], id);
    EXPECT_TRUE(call("get_branch_by_code", {"  "}).is_null());
    EXPECT_TRUE(call("get_branch_by_code", {"BR-NONE00"}).is_null());
}

struct LanguageCase {
    const char* stored;
    const char* fallback;
    const char* expected;
};

class BranchLanguage : public StoreTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(BranchLanguage, ReadsBackAsArOrEn) {
    conn().execute("UPDATE branches SET language = ? WHERE id = 1", Json::array({GetParam().stored}));
    EXPECT_EQ(call("get_branch_language", {1, GetParam().fallback}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Stored, BranchLanguage,
                         ::testing::Values(LanguageCase{"EN", "ar", "en"}, LanguageCase{"ar", "en", "ar"},
                                           LanguageCase{"fr", "en", "en"}, LanguageCase{"fr", "EN", "en"},
                                           LanguageCase{"fr", "de", "ar"}, LanguageCase{"", "en", "en"}));

TEST_F(StoreTest, BranchLanguagesAreArOrEnOnly) {
    EXPECT_EQ(call("get_branch_language", {999, "en"}), "en");  // no such branch: the default
    int64_t english = call("add_branch", {"b", nullptr, nullptr, "EN"}).get<int64_t>();
    int64_t other = call("add_branch", {"c", nullptr, nullptr, "fr"}).get<int64_t>();
    EXPECT_EQ(scalar("SELECT language FROM branches WHERE id = ?", Json::array({english})), "en");
    EXPECT_EQ(scalar("SELECT language FROM branches WHERE id = ?", Json::array({other})), "ar");

    EXPECT_EQ(call("set_branch_language", {other, "de"}), false);
    EXPECT_EQ(scalar("SELECT language FROM branches WHERE id = ?", Json::array({other})), "ar");
    EXPECT_EQ(call("set_branch_language", {other, "en"}), true);
    EXPECT_EQ(call("get_branch_language", {other}), "en");
    EXPECT_EQ(call("set_branch_language", {999, "en"}), false);
}

}  // namespace
}  // namespace orvessa::testing
