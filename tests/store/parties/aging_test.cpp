// Aging: five buckets by document age, unallocated balances, base-currency values and the memo.
#include <gtest/gtest.h>

#include "tests/store/parties/party_fixture.hpp"

using namespace orvessa;
using orvessa::testing::PartyTest;

namespace {

const char* const kBuckets[] = {"bucket_current", "bucket_31_60", "bucket_61_90", "bucket_91_120", "bucket_120_plus"};

class AgingTest : public PartyTest {
protected:
    Json row_of(const Json& report, int64_t id) {
        for (const Json& row : report)
            if (row["id"] == id) return row;
        ADD_FAILURE() << "no aging row for party " << id;
        return Json::object();
    }
    void set_balance(int64_t id, double balance) {
        conn().execute("UPDATE customers SET balance = ? WHERE id = ?", Json::array({balance, id}));
    }
};

TEST_F(AgingTest, OpenInvoicesFillTheirBucketsAndTheRestOfTheBalanceCountsAsCurrent) {
    int64_t id = customer("Owes 500");
    set_balance(id, 500);
    invoice(id, 300, 0, "2026-03-05 10:00:00");  // 10 days before the as-of date
    invoice(id, 150, 50, "2026-01-29 10:00:00");  // 45 days
    invoice(id, 80, 80, "2025-10-01 10:00:00");   // paid: not open
    invoice(id, 999, 0, "2025-10-01 10:00:00", "ILS", 1, "draft");

    Json row = row_of(call("get_customer_aging_report", Json::array({"2026-03-15"})), id);
    EXPECT_DOUBLE_EQ(row["bucket_current"].get<double>(), 400);  // 300 + 100 unallocated
    EXPECT_DOUBLE_EQ(row["bucket_31_60"].get<double>(), 100);
    EXPECT_DOUBLE_EQ(row["aged_total"].get<double>(), 500);
    EXPECT_DOUBLE_EQ(row["unallocated_balance"].get<double>(), 100);
    EXPECT_DOUBLE_EQ(row["credit_balance"].get<double>(), 0);
    EXPECT_EQ(row["last_invoice_date"], "2026-03-05");
}

TEST_F(AgingTest, ACreditBalanceWithoutDocumentsLeavesEveryBucketEmpty) {
    int64_t id = customer("Paid ahead");
    set_balance(id, -20);
    Json row = row_of(call("get_customer_aging_report", Json::array({"2026-03-15"})), id);
    for (const char* bucket : kBuckets) EXPECT_DOUBLE_EQ(row[bucket].get<double>(), 0) << bucket;
    EXPECT_DOUBLE_EQ(row["credit_balance"].get<double>(), 20);
    EXPECT_DOUBLE_EQ(row["unallocated_balance"].get<double>(), -20);
}

TEST_F(AgingTest, AForeignCurrencyInvoiceIsAgedAtItsBaseValue) {
    int64_t id = customer("Dollar buyer");
    set_balance(id, 375);
    invoice(id, 100, 0, "2026-01-01 10:00:00", "USD", 3.75);  // 73 days
    Json row = row_of(call("get_customer_aging_report", Json::array({"2026-03-15"})), id);
    EXPECT_DOUBLE_EQ(row["bucket_61_90"].get<double>(), 375);
    EXPECT_DOUBLE_EQ(row["bucket_current"].get<double>(), 0);  // nothing left unallocated
    EXPECT_DOUBLE_EQ(row["unallocated_balance"].get<double>(), 0);
}

struct AgeCase {
    const char* invoice_date;
    int bucket;
};

class AgingBucketTest : public AgingTest, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(AgingBucketTest, EachAgeLandsInItsBucket) {
    int64_t id = customer("Aged");
    set_balance(id, 10);
    invoice(id, 10, 0, std::string(GetParam().invoice_date) + " 23:00:00");
    Json row = row_of(call("get_customer_aging_report", Json::array({"2026-03-15"})), id);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(row[kBuckets[i]].get<double>(), i == GetParam().bucket ? 10.0 : 0.0) << kBuckets[i];
}

INSTANTIATE_TEST_SUITE_P(Ages, AgingBucketTest,
                         ::testing::Values(AgeCase{"2026-03-20", 0},  // dated after the as-of date
                                           AgeCase{"2026-02-13", 0},  // 30 days
                                           AgeCase{"2026-02-12", 1},  // 31
                                           AgeCase{"2026-01-14", 1},  // 60
                                           AgeCase{"2026-01-13", 2},  // 61
                                           AgeCase{"2025-12-15", 2},  // 90
                                           AgeCase{"2025-12-14", 3},  // 91
                                           AgeCase{"2025-11-15", 3},  // 120
                                           AgeCase{"2025-11-14", 4}   // 121
                                           ));

TEST_F(AgingTest, RowsRunFromTheLargestAbsoluteBalanceAndStopAtTheLimit) {
    int64_t small = customer("B small");
    int64_t credit = customer("C credit");
    int64_t large = customer("A large");
    set_balance(small, 5);
    set_balance(credit, -70);
    set_balance(large, 60);
    conn().execute("INSERT INTO customers (name, balance, is_active) VALUES ('inactive', 900, 0)", Json::array());
    Json rows = call("get_customer_aging_report", Json::array({"2026-03-15", 2}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["id"], credit);
    EXPECT_EQ(rows[1]["id"], large);
}

TEST_F(AgingTest, TheReportIsMemoisedUntilAWriteDropsTheReportingCaches) {
    int64_t id = customer("Memo");
    Json first = call("get_customer_aging_report", Json::array({"2026-03-15"}));
    set_balance(id, 42);  // behind the store's back: the memo still answers
    EXPECT_EQ(call("get_customer_aging_report", Json::array({"2026-03-15"})), first);
    customer_line(id, "debt", 8);  // a ledger write drops the reporting caches
    EXPECT_DOUBLE_EQ(row_of(call("get_customer_aging_report", Json::array({"2026-03-15"})), id)["balance"].get<double>(),
                     50);
}

TEST_F(PartyTest, SupplierAgingReadsNonDraftPurchases) {
    int64_t id = supplier("Mill");
    call("add_supplier_transaction", Json::array({id, "purchase", 700}));
    purchase(id, 500, 100, "2025-12-01 08:00:00");  // 104 days before 2026-03-15
    purchase(id, 900, 0, "2025-12-01 08:00:00", "draft");
    Json rows = call("get_supplier_aging_report", Json::array({"2026-03-15"}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0]["bucket_91_120"].get<double>(), 400);
    EXPECT_DOUBLE_EQ(rows[0]["bucket_current"].get<double>(), 300);
    EXPECT_EQ(rows[0]["last_purchase_date"], "2025-12-01");
}

}  // namespace
