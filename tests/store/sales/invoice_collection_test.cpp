// Mixed collections: splits, checks, drawer cash, the invoice's settlement, the entry and every refusal.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

using Lines = std::vector<std::tuple<std::string, double, double>>;

// Sales on credit followed by collections from one named customer. The name matters, since the
// drawer notes, the stored check and the entry description are all compared with it.
class CollectionTest : public StockedSalesTest {
protected:
    void SetUp() override {
        StockedSalesTest::SetUp();
        customer = add_customer("سامي");
    }
    // One piece of tea at the price `total`, with nothing paid, so the customer's balance rises by
    // `total` and the invoice stays open for collection.
    int64_t credit_sale(double total) {
        return sale(Json::array({line(tea, 1, total)}), total,
                    {{"customer_id", customer}, {"paid_amount", 0}, {"payment_method", "credit"}})
            .get<int64_t>();
    }
    // Builds a complete check. The refusal cases write their checks out by hand because they need
    // a field left out or blank.
    static Json check(const char* number, const char* bank, double amount, const char* due = "2026-04-01") {
        return {{"check_number", number}, {"bank_name", bank}, {"amount", amount}, {"due_date", due}};
    }
    Json collect(Json kwargs) {
        // A customer given by the caller wins over the fixture's own, which lets the
        // UnknownCustomer case send 999. User and branch are always overwritten with 1.
        kwargs["customer_id"] = kwargs.value("customer_id", Json(customer));
        kwargs["user_id"] = 1;
        kwargs["branch_id"] = 1;
        return call("register_customer_mixed_collection", Json::array(), kwargs);
    }
    int64_t customer = 0;
};

TEST_F(CollectionTest, CashCardAndCheckCompleteTheInvoiceWithThreeSplits) {
    int64_t id = credit_sale(100);
    // 30 cash, 20 card and a check of 50 make up exactly the 100 owed. The spaces around C-7 are
    // deliberate: the stored number below has none.
    Json result = collect({{"cash_amount", 30}, {"card_amount", 20}, {"checks", Json::array({check(" C-7 ", "بنك فلسطين", 50)})},
                           {"reference_type", "invoice"}, {"reference_id", id}});
    // The whole result is compared, so a key added to or dropped from the reply fails here. The
    // check id is 1 because this is the first check in the database.
    EXPECT_EQ(result, (Json{{"ok", true}, {"total_collected", 100.0}, {"cash", 30.0}, {"card", 20.0},
                            {"checks_total", 50.0}, {"check_ids", Json::array({1})}}));
    Json row = invoice(id);
    EXPECT_EQ(row["status"], "completed");
    EXPECT_EQ(row["payment_method"], "mixed");
    EXPECT_DOUBLE_EQ(row["paid_amount"].get<double>(), 100);
    // Ordering by id shows the order of writing: checks first, then cash, then card.
    Json splits = query("SELECT payment_type, amount, check_id, due_date FROM invoice_payment_splits ORDER BY id");
    ASSERT_EQ(splits.size(), 3u);
    EXPECT_EQ(splits[0]["payment_type"], "check");
    EXPECT_EQ(splits[0]["check_id"], 1);
    EXPECT_EQ(splits[0]["due_date"], "2026-04-01");
    EXPECT_EQ(splits[1]["payment_type"], "cash");
    EXPECT_EQ(splits[2]["payment_type"], "card");
    Json stored = query("SELECT check_number, type, status, drawer_name, invoice_id, customer_id FROM checks")[0];
    EXPECT_EQ(stored, (Json{{"check_number", "C-7"}, {"type", "incoming"}, {"status", "pending"},
                            {"drawer_name", "سامي"}, {"invoice_id", id}, {"customer_id", customer}}));
    EXPECT_EQ(scalar("SELECT notes FROM drawer_transactions WHERE amount = 30"), "تحصيل نقدي من العميل سامي");
    EXPECT_DOUBLE_EQ(customer_balance(customer), 0);
    // Cash and card both debit 111 but keep separate lines, while the check waits in 115. Together
    // 30 + 20 + 50 clear the 100 on 113.
    EXPECT_EQ(entry_lines("invoice", id, "تحصيل مركب عميل سامي"),
              (Lines{{"111", 30, 0}, {"111", 20, 0}, {"115", 50, 0}, {"113", 0, 100}}));
}

TEST_F(CollectionTest, CollectionOnTheAccountWritesNoSplitsAndSurplusStaysAsCredit) {
    int64_t id = credit_sale(100);
    // With no reference the 40 lowers the balance to 60 but is tied to no invoice, hence no split
    // rows.
    collect({{"cash_amount", 40}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_payment_splits"), 0);
    // The newest entry is the collection's, and it carries its own reference type instead of
    // "invoice".
    EXPECT_EQ(scalar("SELECT reference_type FROM journal_entries ORDER BY id DESC LIMIT 1"), "customer_collection");
    // This 150 is more than the customer still owes. The invoice's paid amount stops at its total
    // of 100, and the balance becomes 100 - 40 - 150 = -90, a credit for the customer.
    collect({{"cash_amount", 150}, {"reference_type", "invoice"}, {"reference_id", id}});
    EXPECT_DOUBLE_EQ(invoice(id)["paid_amount"].get<double>(), 100);
    EXPECT_DOUBLE_EQ(customer_balance(customer), -90);
    EXPECT_TRUE(call("get_customer_open_invoices", Json::array({customer})).empty());
}

TEST_F(CollectionTest, OpenInvoicesListWhatIsLeftNewestFirst) {
    int64_t first = credit_sale(100);
    int64_t second = credit_sale(60);
    collect({{"cash_amount", 25.5}, {"reference_type", "invoice"}, {"reference_id", first}});
    // This sale is paid in full on the spot, so it must not show up among the open invoices.
    sale(Json::array({line(tea, 1, 10)}), 10, {{"customer_id", customer}});
    Json open = call("get_customer_open_invoices", Json::array({customer}));
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0]["id"], second);
    // The older invoice comes last, with 100 - 25.5 = 74.5 still to pay.
    EXPECT_DOUBLE_EQ(open[1]["remaining"].get<double>(), 74.5);
}

TEST_F(CollectionTest, InvoiceWithMixedCollectionIsSavedWithItsCollection) {
    // Two pieces at 50 make 100, settled in the same call by 60 in cash and a check of 40.
    Json kwargs = {{"branch_id", 1}, {"user_id", 1}, {"customer_id", customer}, {"items", Json::array({line(tea, 2, 50)})},
                   {"subtotal", 100}, {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0},
                   {"tax_amount", 0}, {"total", 100}, {"cash_amount", 60}, {"checks", Json::array({check("9", "B", 40)})}};
    int64_t id = call("create_invoice_with_mixed_collection", Json::array(), kwargs).get<int64_t>();
    Json row = invoice(id);
    EXPECT_EQ(row["status"], "completed");
    EXPECT_EQ(row["payment_method"], "mixed");
    EXPECT_DOUBLE_EQ(customer_balance(customer), 0);
    EXPECT_EQ(scalar("SELECT description FROM audit_logs WHERE table_name = 'invoices'"),
              "إنشاء فاتورة مع تحصيل مركب (Quick Orders)");

    // The same request with a blank bank name must leave no trace. The counts below therefore stay
    // at what the first call wrote: one invoice, one check, and a stock of 50 - 2 = 48.
    kwargs["checks"] = Json::array({check("10", "", 40)});
    EXPECT_THROW(call("create_invoice_with_mixed_collection", Json::array(), kwargs), UserError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM checks"), 1);
    EXPECT_DOUBLE_EQ(branch_qty(tea, 1), 48);
}

// One refused request and the exact message expected. `name` becomes part of the test's name, so
// it must be unique and hold only letters, digits or underscores.
struct CollectionRefusal {
    const char* name;
    Json kwargs;
    const char* message;
};
class CollectionRefusalTest : public CollectionTest, public ::testing::WithParamInterface<CollectionRefusal> {};

TEST_P(CollectionRefusalTest, RefusedCollectionWritesNothing) {
    // The credit sale takes no cash, so the drawer is empty before the collection and the balance
    // is exactly 100.
    int64_t id = credit_sale(100);
    Json kwargs = GetParam().kwargs;
    kwargs["reference_type"] = "invoice";
    kwargs["reference_id"] = id;
    try {
        collect(kwargs);
        // Reached only if the collection was accepted. FAIL records the failure and leaves the
        // test, so the checks below do not run.
        FAIL();
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
    // Counts cannot be negative, so a sum of 0 proves that each of the three tables is empty.
    EXPECT_EQ(count("SELECT COUNT(*) FROM checks") + count("SELECT COUNT(*) FROM invoice_payment_splits") +
                  count("SELECT COUNT(*) FROM drawer_transactions"),
              0);
    EXPECT_DOUBLE_EQ(customer_balance(customer), 100);
}

// Three cases carry 5 in cash beside the bad part, so a refusal must also hold back the good cash.
// In "Nothing", a negative amount, a check that is not an object and a check of 0 all count as no
// money. In "NoBank", a name made of a space counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CollectionRefusalTest,
    ::testing::Values(
        CollectionRefusal{"NoDueDate", {{"cash_amount", 5}, {"checks", Json::array({{{"check_number", "1"}, {"bank_name", "B"}, {"amount", 5}}})}},
                          "تاريخ استحقاق الشيك مطلوب لكل شيك."},
        CollectionRefusal{"Nothing", {{"cash_amount", -5}, {"checks", Json::array({"x", {{"amount", 0}}})}},
                          "يجب إدخال مبلغ واحد على الأقل للتحصيل."},
        CollectionRefusal{"UnknownCustomer", {{"cash_amount", 5}, {"customer_id", 999}}, "العميل غير موجود."},
        CollectionRefusal{"NoBank", {{"cash_amount", 5}, {"checks", Json::array({{{"check_number", "1"}, {"bank_name", " "}, {"amount", 5}, {"due_date", "2026-05-01"}}})}},
                          "رقم الشيك واسم البنك مطلوبان."}),
    [](const ::testing::TestParamInfo<CollectionRefusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvessa::testing
