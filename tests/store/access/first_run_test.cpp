// First-run setup: the owner's password once, never again through the same door; an empty store is told apart.
#include <gtest/gtest.h>

#include "store/core/errors.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

using FirstRunTest = StoreTest;

TEST_F(FirstRunTest, TheAdministratorsFirstPasswordIsSetOnceAndTheDoorThenCloses) {
    db->set_setting("setup_completed", "0");
    EXPECT_THROW(call("complete_first_run_setup", {""}), UserError);
    EXPECT_TRUE(call("complete_first_run_setup", {"owner-secret"}).get<bool>());
    EXPECT_EQ(db->get_setting("setup_completed", "0"), "1");
    EXPECT_TRUE(call("verify_login", {"admin", "owner-secret"}).is_object());
    try {
        call("complete_first_run_setup", {"someone-else"});
        FAIL() << "a second setup must be refused";
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "setup_completed");
    }
    EXPECT_TRUE(call("verify_login", {"admin", "owner-secret"}).is_object()) << "the password stayed";
    EXPECT_THROW(call_as(Actor::anonymous(), "complete_first_run_setup", {"x"}), PermissionDenied);
}

TEST_F(FirstRunTest, AStoreIsEmptyUntilItHoldsAnyDocumentOrParty) {
    EXPECT_TRUE(call_as(Actor::anonymous(), "is_store_empty").get<bool>());
    call("add_customer", Json::array(), {{"name", "زبون"}});
    EXPECT_FALSE(call_as(Actor::anonymous(), "is_store_empty").get<bool>());
}

}  // namespace
}  // namespace orvessa::testing
