// Customer and supplier records: named-field updates, searchable lists, balance reports, totals and the audience.
#include <gtest/gtest.h>

#include "store/parties/party_records.hpp"
#include "store/parties/party_reports.hpp"
#include "store/core/errors.hpp"
#include "tests/store/parties/party_fixture.hpp"

using namespace orvessa;
using orvessa::testing::PartyTest;

namespace {

TEST_F(PartyTest, UpdateCustomerWritesOnlyRealColumnsAndNothingWhenOneIsForeign) {
    int64_t id = customer("Old name");
    call("update_customer", Json::array(), {{"customer_id", id}, {"name", "New name"}, {"customer_type", "wholesale"}});
    Json row = call("get_customer_by_id", Json::array({id}));
    EXPECT_EQ(row["name"], "New name");
    EXPECT_EQ(row["customer_type"], "wholesale");

    EXPECT_THROW(call("update_customer", Json::array(),
                      {{"customer_id", id}, {"name", "Other"}, {"balance = 0; --", 1}}),
                 ArgumentError);
    EXPECT_THROW(call("update_customer", Json::array(), {{"customer_id", id}, {"id", 77}}), ArgumentError);
    EXPECT_THROW(update_customer(*db, id, Json{{"name", "X"}, {"not_a_column", 1}}), ArgumentError);
    EXPECT_EQ(call("get_customer_by_id", Json::array({id}))["name"], "New name");
    EXPECT_NO_THROW(call("update_customer", Json::array({id})));  // nothing named, nothing written
}

TEST_F(PartyTest, ListsSearchNameOrPhoneAndTotalOverEveryMatchNotOnlyThePage) {
    supplier("Alpha Foods", "0599123456");
    supplier("beta", "0599111111");
    int64_t other = supplier("Gamma", "0123");
    call("add_supplier_transaction", Json::array({other, "due", 5}));
    for (const auto& [name, amount] : {std::pair{"Alpha Foods", 200.0}, std::pair{"beta", -30.0}}) {
        int64_t id = scalar("SELECT id FROM suppliers WHERE name = ?", Json::array({name})).get<int64_t>();
        call("add_supplier_transaction", Json::array({id, amount > 0 ? "due" : "payment", std::fabs(amount)}));
    }
    Json page = call("get_suppliers_for_list", Json::array({"0599", 1, 0}));
    ASSERT_EQ(page["rows"].size(), 1u);
    EXPECT_EQ(page["rows"][0]["name"], "beta");  // newest first
    EXPECT_EQ(page["total_count"], 2);
    EXPECT_DOUBLE_EQ(page["total_dues"].get<double>(), 200);
    EXPECT_DOUBLE_EQ(page["total_credit"].get<double>(), 30);
    EXPECT_DOUBLE_EQ(page["total_balance"].get<double>(), 170);
    EXPECT_EQ(call("get_suppliers_for_list", Json::array({"ALPHA"}))["total_count"], 1);  // any letter case
    EXPECT_EQ(call("get_suppliers_for_list", Json::array({""}))["total_count"], 3);
}

TEST_F(PartyTest, WildcardsInTheSearchTextMatchThemselves) {
    customer("50% off club");
    customer("5000 club");
    Json list = call("get_customers_for_list", Json::array({"50%"}));
    ASSERT_EQ(list["total_count"], 1);
    EXPECT_EQ(list["rows"][0]["name"], "50% off club");
    EXPECT_TRUE(list.contains("total_debt"));
}

TEST_F(PartyTest, BalanceReportsAndTotalsCoverActivePartiesOnly) {
    int64_t a = customer("A");
    int64_t b = customer("B");
    customer("Zero");
    customer_line(a, "debt", 120);
    customer_line(b, "payment", 300);
    conn().execute("INSERT INTO customers (name, balance, is_active) VALUES ('gone', 1000, 0)", Json::array());
    Json report = call("get_customers_balance_report");
    EXPECT_EQ(report["total_customers"], 3);
    EXPECT_EQ(report["with_balance_count"], 2);
    EXPECT_DOUBLE_EQ(report["total_due"].get<double>(), 120);
    EXPECT_DOUBLE_EQ(report["total_credit"].get<double>(), 300);
    ASSERT_EQ(report["rows"].size(), 2u);
    EXPECT_EQ(report["rows"][0]["id"], b);
    EXPECT_TRUE(report["rows"][0].contains("loyalty_points"));
    EXPECT_DOUBLE_EQ(call("get_total_receivables").get<double>(), 120);

    int64_t s = supplier("S");
    int64_t t = supplier("T");
    call("add_supplier_transaction", Json::array({s, "due", 40}));
    call("add_supplier_transaction", Json::array({t, "payment", 15}));
    Json suppliers = call("get_suppliers_balance_report");
    EXPECT_EQ(suppliers["with_balance_count"], 1);
    EXPECT_EQ(suppliers["with_credit_count"], 1);
    ASSERT_EQ(suppliers["rows"].size(), 1u);  // only what the business owes
    EXPECT_DOUBLE_EQ(call("get_total_payables").get<double>(), 40);
}

struct PhoneCase {
    const char* typed;
    const char* expected;
};

class MessagingPhoneTest : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(MessagingPhoneTest, LocalMobilesGainTheCountryPrefix) {
    EXPECT_EQ(messaging_phone(GetParam().typed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Phones, MessagingPhoneTest,
                         ::testing::Values(PhoneCase{"0599-123 456", "970599123456"},
                                           PhoneCase{"599123456", "970599123456"},
                                           PhoneCase{"+970 599 123456", "970599123456"},
                                           PhoneCase{"02 2771234", "022771234"}, PhoneCase{"59912345", "59912345"}));

TEST_F(PartyTest, AudienceFiltersByInvoiceHistory) {
    int64_t vip = customer("VIP", "retail", "0599000001");
    int64_t recent = customer("Recent", "retail", "0599000002");
    customer("No phone");
    invoice(vip, 1200, 1200, "2025-12-01 10:00:00");
    invoice(recent, 50, 50, "2026-03-10 10:00:00");
    auto names = [&](const std::string& filter) {
        std::vector<std::string> out;
        for (const Json& row : call("get_marketing_audience", Json::array({filter})))
            out.push_back(row["name"].get<std::string>());
        return out;
    };
    EXPECT_EQ(names("all"), (std::vector<std::string>{"VIP", "Recent"}));
    EXPECT_EQ(names("vip"), (std::vector<std::string>{"VIP"}));
    EXPECT_EQ(names("inactive"), (std::vector<std::string>{"VIP"}));
    EXPECT_TRUE(names("everyone").empty());
    EXPECT_EQ(call("get_marketing_audience")[0]["phone"], "970599000001");
}

}  // namespace
