// The settings screen's keys saved through one operation: whole or nothing, guarded keys for user managers
// only, and the store currency changed only through the base-currency approval.
#include <gtest/gtest.h>

#include "store/core/errors.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

class StoreSettingsTest : public StoreTest {
protected:
    // Creates a real account through add_user and wraps its id in an Actor, so call_as runs under
    // the permissions of that role.
    Actor user(const std::string& name, const std::string& role) {
        int64_t id = call("add_user", Json::array({name, "pass-" + name, name, role, 1})).get<int64_t>();
        return Actor::user(id, name, "WS-TEST");
    }
    // A key without a value reads as an empty string, so tests can compare directly without
    // unwrapping an optional.
    std::string setting(const std::string& key) { return db->get_setting(key, "").value_or(""); }
    // Walks both steps of an approval: the request yields the token, and the approval makes it
    // usable. The action name must match the one the guarded operation expects.
    std::string approved_token(const std::string& action) {
        std::string token = call("request_manager_approval", Json::array({action})).get<std::string>();
        call("approve_manager_request", Json::array({token, 1}));
        return token;
    }
};

TEST_F(StoreSettingsTest, ABadFieldRefusesTheWholeSaveAndUnknownKeysAreRefused) {
    db->set_setting("store_name", "Old");
    // Each set pairs an acceptable store_name with one bad field, so a name that stays "Old"
    // proves nothing was half saved. "140" is numeric and still refused, so the check covers the
    // range as well as the type.
    for (const Json& values : {Json{{"store_name", "New"}, {"hr_working_days_per_month", "many"}},
                               Json{{"store_name", "New"}, {"printer_type", "laser"}},
                               Json{{"store_name", "New"}, {"tax_rate", "140"}},
                               Json{{"store_name", "New"}, {"no_such_key", "1"}}}) {
        EXPECT_THROW(call("save_store_settings", Json::array({values})), UserError) << values.dump();
        EXPECT_EQ(setting("store_name"), "Old");
    }
}

TEST_F(StoreSettingsTest, CredentialsAndDeviceAddressesAreForUserManagersOnly) {
    Actor manager = user("mona", "manager");
    db->set_setting("gemini_api_key", "secret-key");
    // Guarded keys are left out of a manager's view altogether rather than returned blank, while
    // ordinary keys such as tax_rate still appear.
    Json seen = call_as(manager, "get_store_settings");
    EXPECT_FALSE(seen.contains("gemini_api_key"));
    EXPECT_FALSE(seen.contains("biometric_ip"));
    EXPECT_EQ(seen["tax_rate"], "16");
    EXPECT_THROW(call_as(manager, "save_store_settings", Json::array({Json{{"gemini_api_key", "mine"}}})), PermissionDenied);
    EXPECT_EQ(setting("gemini_api_key"), "secret-key");
    EXPECT_EQ(call_as(manager, "save_store_settings", Json::array({Json{{"store_name", "Mona's"}}}))["store_name"], "Mona's");
    // The default actor still reads the key, so the manager's view was filtered and neither of the
    // manager's saves touched the stored value.
    EXPECT_EQ(call("get_store_settings")["gemini_api_key"], "secret-key");
    EXPECT_THROW(call_as(user("carl", "cashier"), "get_store_settings"), PermissionDenied);
}

TEST_F(StoreSettingsTest, TheStoreCurrencyChangesOnlyWithTheBaseCurrencyApproval) {
    // A missing token and an unknown one both fail, and neither the currency setting nor the
    // is_base row may move.
    EXPECT_THROW(call("change_store_currency", Json::array({"USD"})), UserError);
    EXPECT_THROW(call("change_store_currency", Json::array({"USD", "not-a-token"})), UserError);
    EXPECT_EQ(db->get_setting("currency", "ILS"), "ILS");
    EXPECT_EQ(scalar("SELECT code FROM currencies WHERE is_base = 1"), "ILS");

    // An approval does not make an unknown currency acceptable. The next call gets its own token,
    // so the test does not depend on whether this refusal used up the first.
    EXPECT_THROW(call("change_store_currency", Json::array({"XYZ", approved_token("base_currency_change")})), UserError);
    Json changed = call("change_store_currency", Json::array({"usd", approved_token("base_currency_change")}));
    EXPECT_EQ(changed["currency"], "USD");
    EXPECT_EQ(setting("currency"), "USD");
    // The currency lives in two places, the setting and the is_base flag, and both must change
    // together.
    EXPECT_EQ(scalar("SELECT code FROM currencies WHERE is_base = 1"), "USD");
    // Choosing the base currency again needs no approval.
    EXPECT_EQ(call("change_store_currency", Json::array({"USD"}))["base_changed"], false);
}

}  // namespace
}  // namespace orvessa::testing
