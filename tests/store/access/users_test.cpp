// Password logins and user rows: Argon2id storage, the one-time upgrade of old digests, no hashes handed out.
#include <nlohmann/json.hpp>

#include "store/access/passwords.hpp"
#include "store/access/users.hpp"
#include "store/core/errors.hpp"
#include "tests/support/refusals.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

// Drives the user operations through the store's call interface and checks both the JSON they
// return and the row they leave in the users table. stored_hash reads the raw column that the
// operations keep out of their answers, which lets a test tell a rewritten value from an untouched
// one. States such as an inactive user or an old digest are written with SQL first, and the login
// then runs the normal way. The administrator made at the first start is already present, so lists
// and counts include that row.
class UsersTest : public StoreTest {
protected:
    std::string stored_hash(const std::string& username) {
        return scalar("SELECT password_hash FROM users WHERE username = ?", Json::array({username})).get<std::string>();
    }
};

TEST_F(UsersTest, AddedUserLogsInWithTheRightPasswordOnly) {
    Json id = call("add_user", {"sara", "s3cret!", "سارة", "cashier", 1});
    // A login answers with a user object on success and with null on failure, not with an error,
    // which is why the negative checks below test is_null.
    Json user = call("verify_login", {"sara", "s3cret!"});
    ASSERT_TRUE(user.is_object());
    EXPECT_EQ(user["id"], id);
    EXPECT_EQ(user["full_name"], "سارة");
    EXPECT_FALSE(user.contains("password_hash"));

    // This is the real password without its last character: a matching prefix must not be enough.
    EXPECT_TRUE(call("verify_login", {"sara", "s3cret"}).is_null());
    EXPECT_TRUE(call("verify_login", {"Sara", "s3cret!"}).is_null());  // user names are case-sensitive
    EXPECT_TRUE(call("verify_login", {"nobody", "s3cret!"}).is_null());
    // The row and its hash stay as they were, so the null that follows for the correct password
    // comes from is_active alone.
    conn().execute("UPDATE users SET is_active = 0 WHERE id = ?", Json::array({id}));
    EXPECT_TRUE(call("verify_login", {"sara", "s3cret!"}).is_null());
}

TEST_F(UsersTest, PasswordsAreStoredSaltedWithArgon2id) {
    call("add_user", {"a", "same", "A", "cashier", 1});
    call("add_user", {"b", "same", "B", "cashier", 1});
    // rfind with position 0 can match at index 0 and nowhere else, which makes this a starts-with
    // check.
    EXPECT_EQ(stored_hash("a").rfind("$argon2id$", 0), 0u);
    EXPECT_NE(stored_hash("a"), stored_hash("b"));  // salted: one password, two different stored values
    EXPECT_EQ(stored_hash("a").find("same"), std::string::npos);
}

TEST_F(UsersTest, AnOldSha256DigestLogsInOnceAndIsThenStoredInTheNewForm) {
    const std::string digest = "2bb1b87d13acad6621975845e70f331de99e587ba9d7a8235e210fccde5a0411";  // "secret"
    // Ties the literal to the store's own digest function, so a change there fails here and not
    // later as an unexplained refused login.
    EXPECT_EQ(legacy_password_digest("secret"), digest);
    // Inserted with SQL because add_user would store the Argon2id form, and this test needs a row
    // still holding the old one.
    conn().execute("INSERT INTO users (username, password_hash, full_name, role) VALUES ('old', ?, 'Old', 'manager')",
                   Json::array({digest}));

    EXPECT_TRUE(call("verify_login", {"old", "Secret"}).is_null());
    EXPECT_EQ(stored_hash("old"), digest);  // a wrong password changes nothing

    Json user = call("verify_login", {"old", "secret"});
    ASSERT_TRUE(user.is_object());
    EXPECT_FALSE(user.contains("password_hash"));
    // Kept for the comparison at the end. Hashing is salted, so storing the same password again
    // would give another string, and equality proves that the second login wrote nothing.
    std::string upgraded = stored_hash("old");
    EXPECT_EQ(upgraded.rfind("$argon2id$", 0), 0u);
    // Yes, as opposed to YesButRehash, says that the upgraded value needs no further rewriting.
    EXPECT_EQ(verify_password(upgraded, "secret"), PasswordMatch::Yes);
    EXPECT_TRUE(call("verify_login", {"old", "secret"}).is_object());
    EXPECT_EQ(stored_hash("old"), upgraded);  // upgraded once, not at every login
}

TEST_F(UsersTest, AnUpperCaseOldDigestIsStillRecognised) {
    // The digest of the previous test in upper-case hex. YesButRehash means the password is right
    // but the stored form is the old one.
    EXPECT_EQ(verify_password("2BB55716C50F5EA36B72593E691495A358154FF7F9628F40D2967FAF59F99F55", "secret"),
              PasswordMatch::YesButRehash);
    EXPECT_EQ(verify_password("2BB55716C50F5EA36B72593E691495A358154FF7F9628F40D2967FAF59F99F55", "other"),
              PasswordMatch::No);
    EXPECT_EQ(verify_password("", ""), PasswordMatch::No);
    EXPECT_EQ(verify_password("secret", "secret"), PasswordMatch::No);  // a plain-text value is never a match
}

TEST_F(UsersTest, ChangedPasswordReplacesTheOldOne) {
    int64_t id = call("add_user", {"omar", "first", "عمر", "manager", 1}).get<int64_t>();
    // Takes the user's id and the new password; the old password is not part of the call.
    call("change_password", {id, "second"});
    EXPECT_TRUE(call("verify_login", {"omar", "first"}).is_null());
    EXPECT_TRUE(call("verify_login", {"omar", "second"}).is_object());
    EXPECT_EQ(stored_hash("omar").rfind("$argon2id$", 0), 0u);
}

TEST_F(UsersTest, ADuplicateUserNameFailsWithTheStoresUniqueError) {
    call("add_user", {"dup", "x", "A", "cashier", 1});
    try {
        call("add_user", {"dup", "y", "B", "cashier", 1});
        FAIL() << "a second user with the same name was accepted";
    } catch (const DatabaseError& error) {
        // Looks for the column name as well, so that a failure of some other constraint would not
        // pass for this one.
        EXPECT_NE(std::string(error.what()).find("UNIQUE constraint failed: users.username"), std::string::npos);
    }
}

TEST_F(UsersTest, UserListsHoldActiveUsersWithoutPasswordHashes) {
    call("add_user", {"gone", "x", "Gone", "cashier", 1});
    conn().execute("UPDATE users SET is_active = 0 WHERE username = 'gone'", nullptr);
    call("add_user", {"here", "x", "Here", "accountant", 1});
    Json users = call("get_all_users");
    // The table holds three users here: admin, gone and here. The inactive one is left out, and
    // ASSERT stops the test before the indexing below if the count is wrong.
    ASSERT_EQ(users.size(), 2u);
    // Order by id and order by name both give admin before here, so this does not pin down which
    // one the list uses.
    EXPECT_EQ(users[0]["username"], "admin");
    EXPECT_EQ(users[1]["username"], "here");
    for (const Json& user : users) EXPECT_FALSE(user.contains("password_hash")) << user.dump();
}

TEST_F(UsersTest, TheFirstStartMakesOneAdministratorWhoseFirstPasswordNobodyKnows) {
    Json admins = query("SELECT username, full_name, role, branch_id, is_active, password_hash FROM users");
    ASSERT_EQ(admins.size(), 1u);
    EXPECT_EQ(admins[0]["username"], "admin");
    EXPECT_EQ(admins[0]["full_name"], "مدير النظام");
    EXPECT_EQ(admins[0]["role"], "admin");
    EXPECT_EQ(admins[0]["branch_id"], 1);
    EXPECT_EQ(admins[0]["is_active"], 1);
    const std::string stored = admins[0]["password_hash"].get<std::string>();
    // The stored value is itself among the guesses, whole and without its first character, so
    // knowing the column must not be enough to log in. Four wrong guesses also stay below the five
    // that start the throttling wait; with one more, the login at the end could be refused.
    for (const std::string& guess : {std::string(), std::string("admin"), stored, stored.substr(1)})
        EXPECT_TRUE(call("verify_login", {"admin", guess}).is_null()) << guess;

    // Initializing again stands for a restart. The count shows that no second administrator is
    // made, and the unchanged hash that the first password is not drawn anew.
    db->initialize();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), 1);
    EXPECT_EQ(stored_hash("admin"), stored);

    // The first-run setup then gives the administrator a real password.
    call("change_password", {1, "owner pass"});
    EXPECT_EQ(call("verify_login", {"admin", "owner pass"})["role"], "admin");
}

// Guessing is slowed per user name and per workstation: after five wrong tries the next waits a second, then
// two, four...; the right password inside the wait is refused too, and goes through once the wait is over.
TEST_F(UsersTest, WrongPasswordsSlowDownTheNextTryForThatNameAndThatWorkstation) {
    call("add_user", {"sara", "s3cret!", "سارة", "cashier", 1});
    call("add_user", {"omar", "0mar!", "عمر", "cashier", 1});
    const Actor till = Actor::anonymous("WS-TILL");
    const Actor other = Actor::anonymous("WS-OTHER");
    // A wrong password makes the call return null without throwing, so it gives the empty code,
    // the same as a success. A code appears when the call itself is refused.
    auto login = [&](const Actor& from, const char* name, const char* password) {
        return refusal_code([&] { call_as(from, "verify_login", {name, password}); });
    };
    // These five tries count against two things at once: the name sara and the workstation
    // WS-TILL.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(login(till, "sara", "guess"), "") << "the first tries only fail";
    struct Case {
        const Actor* from;
        const char* name;
        const char* password;
        const char* code;
    };
    // Each row holds the right password, so the outcome depends on the wait alone. Sara is held at
    // both workstations because of her name, omar is held at the till because of the workstation,
    // and omar elsewhere shares neither count and gets in.
    for (const Case& c : {Case{&till, "sara", "s3cret!", "login_throttled"}, Case{&other, "sara", "s3cret!", "login_throttled"},
                          Case{&till, "omar", "0mar!", "login_throttled"}, Case{&other, "omar", "0mar!", ""}})
        EXPECT_EQ(login(*c.from, c.name, c.password), c.code) << c.from->workstation << " " << c.name;
    // Moves the store's clock instead of sleeping. Two seconds outlast the one-second wait after
    // the fifth wrong try, and also show that the refused calls above did not stretch it beyond
    // that.
    test_clock->set(test_clock->now() + std::chrono::seconds(2));
    EXPECT_TRUE(call_as(till, "verify_login", {"sara", "s3cret!"}).is_object()) << "the wait is over";
    EXPECT_TRUE(call_as(till, "verify_login", {"omar", "0mar!"}).is_object()) << "a success clears the workstation";
}

}  // namespace
}  // namespace orvessa::testing
