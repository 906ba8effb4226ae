// Party ledgers: the direction rule, base-currency movement, joined transactions and refusals.
#include <gtest/gtest.h>

#include "store/parties/party_ledger.hpp"
#include "store/core/errors.hpp"
#include "store/core/transaction.hpp"
#include "tests/store/parties/party_fixture.hpp"

using namespace orvessa;
using orvessa::testing::PartyTest;

namespace {

struct DirectionCase {
    const char* party;  // "customer" / "supplier"
    const char* type;
    double amount;
    double rate;
    double expected_change;
};

class LedgerDirectionTest : public PartyTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(LedgerDirectionTest, MovesTheBalanceByTheBaseAmountInTheTypesDirection) {
    const DirectionCase& c = GetParam();
    const bool is_customer = std::string(c.party) == "customer";
    int64_t id = is_customer ? customer("A") : supplier("S");
    const std::string operation = is_customer ? "add_customer_transaction" : "add_supplier_transaction";
    const std::string id_name = is_customer ? "customer_id" : "supplier_id";
    // A starting balance shows that the move is relative, not a replacement.
    call(operation, Json::array(), {{id_name, id}, {"transaction_type", "opening_balance"}, {"amount", 1000}});
    int64_t line = call(operation, Json::array(),
                        {{id_name, id}, {"transaction_type", c.type}, {"amount", c.amount}, {"currency_code", "USD"},
                         {"exchange_rate", c.rate}})
                       .get<int64_t>();

    double balance = is_customer ? customer_balance(id) : supplier_balance(id);
    EXPECT_DOUBLE_EQ(balance, 1000 + c.expected_change);
    Json stored = query(std::string("SELECT amount, exchange_rate FROM ") + c.party + "_transactions WHERE id = ?",
                        Json::array({line}))[0];
    EXPECT_DOUBLE_EQ(stored["amount"].get<double>(), std::fabs(c.amount));
    EXPECT_GT(stored["exchange_rate"].get<double>(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, LedgerDirectionTest,
    ::testing::Values(DirectionCase{"customer", "sale", 100, 1, 100}, DirectionCase{"customer", "payment", -50, 1, -50},
                      DirectionCase{"customer", "debt", 100, 3.75, 375}, DirectionCase{"customer", "debit", 10, 1, 10},
                      DirectionCase{"customer", "due", 7, 1, 7}, DirectionCase{"customer", "return", 20, 1, -20},
                      DirectionCase{"customer", "purchase", 5, 1, -5}, DirectionCase{"customer", "sale", 10, 0, 10},
                      DirectionCase{"customer", "sale", 2.5, -1, 2.5}, DirectionCase{"supplier", "due", 200, 1, 200},
                      DirectionCase{"supplier", "return", 50, 1, -50}, DirectionCase{"supplier", "purchase", 30, 1, 30},
                      DirectionCase{"supplier", "debit", 4, 2, 8}, DirectionCase{"supplier", "payment", 30, 1, -30},
                      DirectionCase{"supplier", "sale", 9, 1, -9}, DirectionCase{"supplier", "debt", 9, 1, -9}));

TEST_F(PartyTest, CreditSaleRaisesTheBalanceByTheUnpaidPartInBaseCurrency) {
    int64_t id = customer("Buyer");
    // What the sales engine does for an invoice of 100 USD at 3.7 with 40 paid, inside its own transaction.
    {
        WriteTransaction document(*db);
        PartyTransaction sale{id, "sale", 100, "invoice", 7, "مبيعات", nullptr, "USD", 3.7, nullptr};
        add_customer_transaction(*db, sale);
        PartyTransaction paid{id, "payment", 40, "invoice", 7, nullptr, nullptr, "USD", 3.7, nullptr};
        add_customer_transaction(*db, paid);
        document.commit();
    }
    EXPECT_DOUBLE_EQ(customer_balance(id), 222.0);  // (100 - 40) x 3.7
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer_transactions WHERE customer_id = ? AND currency_code = 'USD'",
                    Json::array({id})),
              2);
}

TEST_F(PartyTest, AStepWithCommitFalseIsRolledBackWithItsDocument) {
    int64_t id = customer("Buyer");
    try {
        WriteTransaction document(*db);
        PartyTransaction sale{id, "sale", 80, "invoice", 1, nullptr, nullptr, "ILS", 1, nullptr};
        add_customer_transaction(*db, sale);
        throw UserError("the document fails later");
    } catch (const UserError&) {
    }
    EXPECT_DOUBLE_EQ(customer_balance(id), 0.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer_transactions"), 0);
}

TEST_F(PartyTest, AnUnknownPartyIsRefusedAndNothingIsWritten) {
    try {
        customer_line(999, "debt", 10);
        FAIL() << "an unknown customer was accepted";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "العميل غير موجود");
    }
    EXPECT_THROW(call("add_supplier_transaction", Json::array({999, "due", 10})), UserError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer_transactions") + count("SELECT COUNT(*) FROM supplier_transactions"),
              0);
}

TEST_F(PartyTest, ActivityTakesWholeDaysAtBothEndsOldestFirst) {
    int64_t id = customer("A");
    at("2026-03-01 00:00:00");
    customer_line(id, "debt", 1);
    at("2026-03-05 23:59:59");
    customer_line(id, "debt", 2);
    at("2026-03-06 00:00:00");
    customer_line(id, "debt", 3);
    Json rows = call("get_customer_activity", Json::array({id, "2026-03-01", "2026-03-05"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0]["amount"].get<double>(), 1);
    EXPECT_DOUBLE_EQ(rows[1]["amount"].get<double>(), 2);
    EXPECT_EQ(call("get_customer_activity", Json::array({id})).size(), 3u);
    EXPECT_EQ(call("get_customer_activity", Json::array({id, "2026-03-06", nullptr})).size(), 1u);
}

}  // namespace
