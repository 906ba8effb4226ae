// Test entry: every test runs in a zone east of UTC so local-date rules are really exercised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/store_fixture.hpp"

int main(int argc, char** argv) {
    setenv("TZ", orvessa::testing::kTestZone, 1);
    tzset();
    // ORVESSA_GTEST_ARGS reaches every test program however CTest starts it (e.g. "--gtest_shuffle");
    // the words come after the program's own arguments, so they win.
    std::vector<std::string> extra;
    if (const char* words = std::getenv("ORVESSA_GTEST_ARGS")) {
        std::istringstream in(words);
        for (std::string word; in >> word;) extra.push_back(word);
    }
    std::vector<char*> args(argv, argv + argc);
    for (std::string& word : extra) args.push_back(word.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    ::testing::InitGoogleTest(&count, args.data());
    return RUN_ALL_TESTS();
}
