// Fresh store per test.
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {

TimePoint fixed_test_time() { return parse_utc("2026-03-14 22:30:00"); }

void StoreTest::SetUp() {
    test_clock = std::make_shared<FixedClock>(fixed_test_time());
    set_clock(test_clock);
    db = std::make_unique<Database>((temp.path() / "store.db").string());
    if (initialize_store()) db->initialize();
}

void StoreTest::TearDown() {
    db.reset();
    set_clock(nullptr);
}

}  // namespace orvessa::testing
