// Currencies: the seeded table, additions, rates and the base-currency change behind a manager approval.
#include <gtest/gtest.h>

#include "store/approvals/manager_approvals.hpp"
#include "store/core/errors.hpp"
#include "tests/store/parties/party_fixture.hpp"

using namespace orvessa;
using orvessa::testing::PartyTest;

namespace {

// Checks the currency table through the store's operations: the seeded rows, adding a code,
// changing a rate and moving the base. A base change needs a token that one user requests and
// another approves, and the helper here produces one. Tests compare the table before and after a
// call to show that a refused or unknown change writes nothing. Using a token spends it, even when
// the code turns out not to exist.
class CurrencyTest : public PartyTest {
protected:
    double rate(const std::string& code) {
        return scalar("SELECT exchange_rate FROM currencies WHERE code = ?", Json::array({code})).get<double>();
    }
    // The cashier asks and the admin approves. The request names USD, so tests that pass another
    // code use a token whose details differ from the call.
    std::string approved_token() {
        int64_t cashier = user("till", "cashier");
        int64_t admin = user("owner", "admin");
        std::string token = request_manager_approval(*db, "base_currency_change", {{"code", "USD"}}, cashier, 30);
        // An ASSERT macro cannot be used here, because it returns void and this function returns a
        // string.
        EXPECT_TRUE(approve_manager_request(*db, token, admin));
        return token;
    }
};

TEST_F(CurrencyTest, ThirtyOneActiveCurrenciesWithTheShekelAsBase) {
    Json all = call("get_all_currencies");
    EXPECT_EQ(all.size(), 31u);
    EXPECT_EQ(all[0]["code"], "ILS");
    EXPECT_EQ(count("SELECT COUNT(*) FROM currencies WHERE is_base = 1"), 1);
    EXPECT_TRUE(call("add_currency", Json::array({"XAU", "Gold", "g", 250.0})).get<bool>());
    // A code already in the table gives false, not an exception.
    EXPECT_FALSE(call("add_currency", Json::array({"USD", "again", "$", 1.0})).get<bool>());
    call("update_exchange_rate", Json::array({"XAU", 260.5}));
    EXPECT_DOUBLE_EQ(rate("XAU"), 260.5);
    EXPECT_FALSE(scalar("SELECT last_updated FROM currencies WHERE code = 'XAU'").is_null());
}

TEST_F(CurrencyTest, BaseChangeWithoutApprovalIsRefusedAndChangesNothing) {
    // Ordering by id keeps the rows in the same sequence, so the later comparison sees only
    // changed values.
    Json before = query("SELECT code, exchange_rate, is_base FROM currencies ORDER BY id");
    EXPECT_THROW(call("set_base_currency", Json::array({"USD"})), UserError);
    EXPECT_THROW(call("set_base_currency", Json::array({"USD", "not-a-token"})), UserError);
    EXPECT_EQ(query("SELECT code, exchange_rate, is_base FROM currencies ORDER BY id"), before);
}

TEST_F(CurrencyTest, BaseChangeWithApprovalReexpressesEveryRateAndSpendsTheToken) {
    // Both rates are read first because the base change overwrites them, and the expected values
    // are computed from the old ones.
    const double usd = rate("USD");
    const double eur = rate("EUR");
    std::string token = approved_token();
    EXPECT_TRUE(call("set_base_currency", Json::array({"USD", token})).get<bool>());
    EXPECT_DOUBLE_EQ(rate("USD"), 1.0);
    // Each old rate is divided by the old rate of the new base: with USD at 4, ILS would go from 1
    // to 0.25.
    EXPECT_NEAR(rate("ILS"), 1.0 / usd, 1e-12);
    EXPECT_NEAR(rate("EUR"), eur / usd, 1e-12);
    EXPECT_EQ(scalar("SELECT code FROM currencies WHERE is_base = 1"), "USD");
    EXPECT_EQ(count("SELECT COUNT(*) FROM currencies WHERE is_base = 1"), 1);
    EXPECT_THROW(call("set_base_currency", Json::array({"ILS", token})), UserError);  // used once only
}

TEST_F(CurrencyTest, AnUnknownCodeReturnsFalseAfterSpendingTheApproval) {
    std::string token = approved_token();
    Json before = query("SELECT code, exchange_rate, is_base FROM currencies ORDER BY id");
    EXPECT_FALSE(call("set_base_currency", Json::array({"QQQ", token})).get<bool>());
    EXPECT_EQ(query("SELECT code, exchange_rate, is_base FROM currencies ORDER BY id"), before);
    // The token no longer validates although the table is unchanged, so another attempt needs a
    // new approval.
    EXPECT_FALSE(validate_manager_approval(*db, token, std::string("base_currency_change")).first);
}

}  // namespace
