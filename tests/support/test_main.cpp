// Test entry: every test runs in a zone east of UTC so local-date rules are really exercised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/store_fixture.hpp"

int main(int argc, char** argv) {
    setenv("TZ", orvessa::testing::kTestZone, 1);
    tzset();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
