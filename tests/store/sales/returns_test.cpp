// create_return: tax alignment, what remains returnable, stock and serials back, the refund, both entries,
// refusals, and that a failing step leaves no trace; the return lists.
#include <atomic>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "store/catalog/catalog.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "tests/store/accounting/ledger_invariants.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

using Lines = std::vector<std::tuple<std::string, double, double>>;

// Every test here is checked twice, by its own expectations and by the store-wide ones in
// TearDown, so even a test of refusals must leave stock, sales and ledger in agreement. Tests sell
// first, send goods back with give_back, then read the tables.
class ReturnsTest : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        // The cost of 5 is what the cost entries are checked against: ten units returned put 50
        // back.
        tea = add_product("شاي", "100", {{"stock_qty", 50}, {"cost_price", 5}});
        // Taken after the product is added, so its opening stock is part of the starting point. A
        // test that adds more stocked products must take the baseline again.
        baseline = stock_baseline(*db);
    }
    // The checks need the database, so they come before the base class takes the fixture down. The
    // query adds up all returns of one product on one invoice, so several small returns cannot
    // together pass what was sold; 0.0001 allows for rounding of the sums.
    void TearDown() override {
        expect_sales_invariants(*db, baseline);
        expect_ledger_invariants(*db);
        // Never more back than was sold, product by product.
        EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT r.invoice_id, ri.product_id, TOTAL(ri.quantity) AS back "
                        "FROM return_items ri JOIN returns r ON r.id = ri.return_id GROUP BY 1, 2) x WHERE x.back > "
                        "(SELECT TOTAL(quantity) FROM invoice_items i WHERE i.invoice_id = x.invoice_id AND "
                        "i.product_id = x.product_id) + 0.0001"),
                  0);
        SalesTest::TearDown();
    }
    // create_return of `items` against the invoice, refunded in cash by user 1 in branch 1.
    Json give_back(int64_t invoice_id, const Json& items, double total, Json extra = Json::object()) {
        // The total is given apart from the items and not worked out from them, so that a test can
        // send one that does not fit.
        Json kwargs = {{"invoice_id", invoice_id}, {"branch_id", 1},   {"user_id", 1},
                       {"customer_id", nullptr},   {"items", items},   {"total", total},
                       {"refund_method", "cash"},  {"reason", "تالف"}};
        // Keys in extra replace the defaults, which is how a test names a customer, a refund
        // method or a currency.
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("create_return", Json::array(), kwargs);
    }
    static Json back(int64_t product_id, double quantity, double price) {
        return {{"product_id", product_id}, {"quantity", quantity}, {"unit_price", price}, {"total", quantity * price}};
    }
    // The result is a pair, the return's id and then its number.
    int64_t return_id(const Json& result) { return result[0].get<int64_t>(); }

    int64_t tea = 0;
    std::map<int64_t, double> baseline;
};

// The sale behind each case is 100 net with 16 tax, so the net total, 100, and the gross, 116,
// must both be stored as 116.
struct AlignmentCase {
    double given;
    double stored;  // 0: refused, the total being neither the lines' net nor their gross
};

class ReturnTaxAlignmentTest : public ReturnsTest, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(ReturnTaxAlignmentTest, TotalAtTheNetOrTheGrossTakesTheInvoiceTaxAndAnyOtherIsRefused) {
    // Ten at 10 make 100, and 16 percent tax brings the invoice to 116.
    int64_t invoice = sale(Json::array({line(tea, 10, 10)}), 116, {{"subtotal", 100}, {"tax_rate", 16}, {"tax_amount", 16}}).get<int64_t>();
    if (GetParam().stored == 0) {
        std::string got = refusal([&] { give_back(invoice, Json::array({back(tea, 10, 10)}), GetParam().given); });
        // The refusal text starts with the code and a colon, so only the part before the first
        // colon is compared; without a colon the whole text would be.
        EXPECT_EQ(got.substr(0, got.find(':')), "totals_mismatch") << got;
        EXPECT_EQ(count("SELECT COUNT(*) FROM returns"), 0);
        return;
    }
    int64_t id = return_id(give_back(invoice, Json::array({back(tea, 10, 10)}), GetParam().given));
    double stored = scalar("SELECT total FROM returns WHERE id = ?", Json::array({id})).get<double>();
    EXPECT_DOUBLE_EQ(stored, GetParam().stored);
    Json drawer = query("SELECT amount FROM drawer_transactions WHERE reference_type = 'return'");
    ASSERT_EQ(drawer.size(), 1u);
    // Money leaving the till is a negative drawer amount, equal to the stored total and not to the
    // total that was sent.
    EXPECT_DOUBLE_EQ(drawer[0]["amount"].get<double>(), -stored);
    // Sales and output tax reversed by the invoice's rate, the refund paid from the till.
    Lines refund = entry_lines("return", id, "مرتجع مبيعات");
    // Each line is account, debit, credit. For 116 the entry debits 41 with 100 and 212 with the
    // tax of 16, and credits 111 with 116.
    ASSERT_EQ(refund.size(), 3u);
    EXPECT_EQ(std::get<0>(refund[0]), "41");
    EXPECT_NEAR(std::get<1>(refund[0]), stored / 1.16, 0.01);
    EXPECT_EQ(std::get<0>(refund[1]), "212");
    // The split may be a cent off by rounding, but the two debits together must equal the refund,
    // or the entry would not balance.
    EXPECT_NEAR(std::get<1>(refund[1]) + std::get<1>(refund[0]), stored, 0.0001);
    EXPECT_EQ(refund[2], std::make_tuple(std::string("111"), 0.0, stored));
    // Ten units at a cost of 5: 50 goes back into 114 and out of 51. Tax plays no part in it.
    EXPECT_EQ(entry_lines("return", id, "عكس قيد التكلفة"), (Lines{{"114", 50, 0}, {"51", 0, 50}}));
}

// A difference of 0.004 from the net or the gross is accepted and the stored total is still
// exactly 116. A difference of 0.02 is refused, as is 110, which lies between the two.
INSTANTIATE_TEST_SUITE_P(Totals, ReturnTaxAlignmentTest,
                         ::testing::Values(AlignmentCase{100, 116}, AlignmentCase{116.004, 116},
                                           AlignmentCase{99.996, 116}, AlignmentCase{116.02, 0},
                                           AlignmentCase{110, 0}));

TEST_F(ReturnsTest, ReturnsUseUpWhatWasSoldAndTheRestIsRefusedWithWhatRemains) {
    // Two lines of the same product, 2 and 3, so 5 can come back. The first return takes 3 and the
    // second 2, whichever line they came from.
    int64_t invoice = sale(Json::array({line(tea, 2, 10), line(tea, 3, 10)}), 50).get<int64_t>();
    Json first = give_back(invoice, Json::array({back(tea, 3, 10)}), 30);
    EXPECT_EQ(first[1], "RET-20260315-0001");
    EXPECT_EQ(give_back(invoice, Json::array({back(tea, 2, 10)}), 20)[1], "RET-20260315-0002");
    // All 5 are back, so even half a unit is refused. The full message is compared because it
    // tells the cashier what remains and what was asked for.
    EXPECT_EQ(refusal([&] { give_back(invoice, Json::array({back(tea, 0.5, 10)}), 5); }),
              "return_exceeds_sold: لا يمكن إرجاع كمية أكبر من المسموح للصنف رقم " + std::to_string(tea) +
                  ". المتبقي للإرجاع: 0.0, المطلوب: 0.5");
    EXPECT_DOUBLE_EQ(total_stock(tea), 50);
    EXPECT_EQ(count("SELECT COUNT(*) FROM returns"), 2);
    // The returns desk reads what was taken back of this invoice alone, per product.
    int64_t other = sale(Json::array({line(tea, 4, 10)}), 40).get<int64_t>();
    give_back(other, Json::array({back(tea, 1, 10)}), 10);
    // 3 and 2 from the two returns are added into one row of 5; the unit returned on the other
    // invoice is not in it.
    EXPECT_EQ(call("get_returned_quantities", Json::array({invoice})),
              Json::parse("[{\"product_id\":" + std::to_string(tea) + ",\"quantity\":5.0}]"));
    EXPECT_EQ(call("get_returned_quantities", Json::array({other}))[0]["quantity"], 1.0);
}

TEST_F(ReturnsTest, LinesOfOneProductAreCheckedTogetherAgainstTheRemainder) {
    int64_t invoice = sale(Json::array({line(tea, 5, 10)}), 50).get<int64_t>();
    // Each line of 3 would fit within the 5 sold, but together they make 6, so the check has to
    // add up the lines of a product before comparing.
    EXPECT_EQ(refusal([&] { give_back(invoice, Json::array({back(tea, 3, 10), back(tea, 3, 10)}), 60); })
                  .rfind("return_exceeds_sold", 0),
              0u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM returns"), 0);
    // The refused attempt used up nothing, so 3 and 2 still fit exactly. They stay two separate
    // rows although they are the same product.
    Json done = give_back(invoice, Json::array({back(tea, 3, 10), back(tea, 2, 10)}), 50);
    EXPECT_EQ(count("SELECT COUNT(*) FROM return_items WHERE return_id = ?", Json::array({return_id(done)})), 2);
    EXPECT_DOUBLE_EQ(total_stock(tea), 50);
}

TEST_F(ReturnsTest, RefusalsChangeNothing) {
    int64_t customer = add_customer("Sami");
    int64_t invoice = sale(Json::array({line(tea, 5, 10)}), 50).get<int64_t>();
    int64_t draft = sale(Json::array({line(tea, 1, 10)}), 10, {{"is_posted", false}}).get<int64_t>();
    struct Case {
        int64_t invoice;
        Json items;
        double total;
        Json extra;
        const char* code;
    };
    // Each row breaks one rule. The credit refund fails because give_back sends no customer unless
    // told to. In the last row the invoice does not exist, so nothing was sold on it and any
    // quantity is too many.
    const Case cases[] = {
        {invoice, Json::array({back(tea, 1, 10)}), -1, Json::object(), "negative_return_total"},
        {invoice, Json::array({back(tea, 0, 10)}), 0, Json::object(), "invalid_return_line"},
        {invoice, Json::array({back(0, 1, 10)}), 10, Json::object(), "invalid_return_line"},
        {invoice, Json::array(), 10, Json::object(), "invalid_return_line"},
        {invoice, Json::array({back(tea, 1, 10)}), 10, {{"refund_method", "card"}}, "invalid_refund_method"},
        {invoice, Json::array({back(tea, 1, 10)}), 10, {{"refund_method", "credit"}}, "credit_refund_without_customer"},
        {draft, Json::array({back(tea, 1, 10)}), 10, Json::object(), "invoice_not_posted"},
        {invoice + 100, Json::array({back(tea, 1, 10)}), 10, {{"customer_id", customer}}, "return_exceeds_sold"},
    };
    for (const Case& c : cases) {
        std::string got = refusal([&] { give_back(c.invoice, c.items, c.total, c.extra); });
        // Only the code before the colon is compared; the full text is shown if it differs.
        EXPECT_EQ(got.substr(0, got.find(':')), c.code) << got;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM returns"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements WHERE reference_type = 'return'"), 0);
    // 50 less the 5 of the posted sale: the draft took nothing, and no refused return put anything
    // back.
    EXPECT_DOUBLE_EQ(total_stock(tea), 45);
}

// One row gives both the sale and its return, which use the same currency and rate. The expected
// figures follow from one unit at 10 being returned out of four sold.
struct RefundCase {
    const char* method;
    const char* currency;
    double rate;
    bool paid_in_cash;       // the sale's; otherwise on credit, never paid
    double drawer_amount;    // in the return currency, 0 when no drawer row
    double balance_change;   // the customer's, base currency
    const char* credited;    // account credited by the refund entry
};

class ReturnRefundTest : public ReturnsTest, public ::testing::WithParamInterface<RefundCase> {};

TEST_P(ReturnRefundTest, CashLeavesTheTillAndCreditLowersWhatTheCustomerOwes) {
    const RefundCase& c = GetParam();
    int64_t customer = add_customer("Rana");
    // The sale is paid either in full or not at all, so a case has either nothing owing or the
    // whole 40.
    int64_t invoice = sale(Json::array({line(tea, 4, 10)}), 40,
                           {{"customer_id", customer}, {"paid_amount", c.paid_in_cash ? 40 : 0},
                            {"payment_method", c.paid_in_cash ? "cash" : "credit"}, {"currency_code", c.currency},
                            {"exchange_rate", c.rate}})
                          .get<int64_t>();
    // Read after the sale, so the difference below is the work of the return alone.
    double before = customer_balance(customer);
    int64_t id = return_id(give_back(invoice, Json::array({back(tea, 1, 10)}), 10,
                                     {{"customer_id", customer}, {"refund_method", c.method},
                                      {"currency_code", c.currency}, {"exchange_rate", c.rate}}));
    // The balance is kept in base currency: 10 USD at 3.75 lowers it by 37.5.
    EXPECT_NEAR(customer_balance(customer) - before, c.balance_change, 0.0001);
    Json drawer = query("SELECT amount, notes FROM drawer_transactions WHERE reference_type = 'return'");
    if (c.drawer_amount == 0) {
        // When no cash moves there must be no drawer row at all, not a row of zero.
        EXPECT_TRUE(drawer.empty());
    } else {
        ASSERT_EQ(drawer.size(), 1u);
        EXPECT_DOUBLE_EQ(drawer[0]["amount"].get<double>(), c.drawer_amount);
        EXPECT_EQ(drawer[0]["notes"], "مرتجع نقدي - رقم RET-20260315-0001");
    }
    Lines refund = entry_lines("return", id, "مرتجع مبيعات");
    // The sale has no tax, so the entry has two lines and no line on the tax account.
    ASSERT_EQ(refund.size(), 2u);
    // The entry is in base currency, 10 times the rate, whatever currency the return was made in.
    EXPECT_EQ(refund[0], std::make_tuple(std::string("41"), 10 * c.rate, 0.0));
    EXPECT_EQ(refund[1], std::make_tuple(std::string(c.credited), 0.0, 10 * c.rate));
}

// The first two rows send the same cash refund and differ only in whether the sale was paid. When
// it was not, the refund goes to the customer's account, 113, and the till, 111, is left alone.
INSTANTIATE_TEST_SUITE_P(Methods, ReturnRefundTest,
                         ::testing::Values(RefundCase{"cash", "ILS", 1, true, -10, 0, "111"},
                                           // Cash never taken is not paid out: the refund lowers what is owed.
                                           RefundCase{"cash", "ILS", 1, false, 0, -10, "113"},
                                           RefundCase{"credit", "ILS", 1, false, 0, -10, "113"},
                                           RefundCase{"credit", "USD", 3.75, false, 0, -37.5, "113"}));

TEST_F(ReturnsTest, SerialsComeBackOldestFirstAndServicesMoveNoStock) {
    int64_t phone = add_product("هاتف", "300", {{"stock_qty", 4}, {"cost_price", 100}, {"has_serials", 1}});
    int64_t fitting = add_product("تركيب", "301", {{"is_service", 1}, {"cost_price", 7}});
    // Taken again because the phones' opening stock came after the set-up's baseline, which
    // TearDown compares with.
    baseline = stock_baseline(*db);
    add_product_serials(*db, phone, Json::array({"SN-1", "SN-2", "SN-3", "SN-4"}), nullptr);
    Json items = Json::array({line(fitting, 1, 20)});
    // Sold in a different order from the one they were registered in, so that oldest first can be
    // told from first sold. By order of sale SN-3 and SN-1 would come back; by age it has to be
    // SN-1 and SN-2.
    for (const char* serial : {"SN-3", "SN-1", "SN-4", "SN-2"}) {
        Json item = line(phone, 1, 200);
        item["serial_number"] = serial;
        items.push_back(item);
    }
    // The fitting at 20 and four phones at 200 make 820; the return of two phones and the fitting
    // makes 420.
    int64_t invoice = sale(items, 820).get<int64_t>();
    int64_t id = return_id(give_back(invoice, Json::array({back(phone, 2, 200), back(fitting, 1, 20)}), 420));

    // Ordered by id, so the positions follow the order of registration and not the order of sale.
    Json serials = query("SELECT serial_number, status, invoice_item_id FROM product_serials ORDER BY id");
    EXPECT_EQ(serials[0]["status"], "in_stock");
    // A serial back in stock must also let go of the invoice line it was sold on.
    EXPECT_TRUE(serials[0]["invoice_item_id"].is_null());
    EXPECT_EQ(serials[1]["status"], "in_stock");
    EXPECT_EQ(serials[2]["status"], "sold");
    EXPECT_EQ(serials[3]["status"], "sold");
    // Four in stock, four sold, two back.
    EXPECT_DOUBLE_EQ(total_stock(phone), 2);
    // The two phones are counted against the sold lines in order, one row per line.
    EXPECT_DOUBLE_EQ(scalar("SELECT TOTAL(quantity) FROM return_items WHERE return_id = ? AND product_id = ?",
                            Json::array({id, phone}))
                         .get<double>(),
                     2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM return_items WHERE return_id = ? AND product_id = ?", Json::array({id, fitting})),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements WHERE reference_type = 'return' AND product_id = ?",
                    Json::array({fitting})),
              0);
    // Only the phones' cost comes back to stock; the fitting never left it.
    EXPECT_EQ(entry_lines("return", id, "عكس قيد التكلفة"), (Lines{{"114", 200, 0}, {"51", 0, 200}}));
}

// The parameter is the name of a table whose inserts are made to fail, so each case stops the
// return at a different point.
class ReturnFailureTest : public ReturnsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReturnFailureTest, AStepThatFailsAfterTheFirstWriteLeavesNoTraceOfTheReturn) {
    int64_t customer = add_customer("Lina");
    int64_t invoice = sale(Json::array({line(tea, 5, 10)}), 50, {{"customer_id", customer}}).get<int64_t>();
    // Counted after the sale, which writes entries of its own, so that only what the return leaves
    // behind can differ.
    Json before = query("SELECT (SELECT COUNT(*) FROM journal_entries) AS entries, (SELECT COUNT(*) FROM "
                        "drawer_transactions) AS drawer, (SELECT COUNT(*) FROM customer_transactions) AS ledger, "
                        "(SELECT COUNT(*) FROM audit_logs) AS audit")[0];
    // The trigger makes any insert into the table fail. It is created after the sale so that only
    // the return runs into it, and the name is joined into the text because SQL cannot bind a
    // table name as a parameter.
    conn().exec(std::string("CREATE TRIGGER jammed BEFORE INSERT ON ") + GetParam() +
                " BEGIN SELECT RAISE(ABORT, 'jammed'); END");
    // The customer's ledger is jammed with a credit refund and the other tables with a cash one,
    // since the return must reach the jammed table for the test to mean anything.
    const char* method = std::string(GetParam()) == "customer_transactions" ? "credit" : "cash";
    // The failure comes from the database and not from one of the store's own rules, so only the
    // throw is required and not its type.
    EXPECT_ANY_THROW(give_back(invoice, Json::array({back(tea, 2, 10)}), 20,
                               {{"customer_id", customer}, {"refund_method", method}}));
    // Dropped before the checks, so the jam does not outlive the step it is meant for.
    conn().exec("DROP TRIGGER jammed");
    // The failed call must have ended its own transaction; one left open would take in whatever
    // the connection did next.
    EXPECT_FALSE(conn().in_transaction());
    EXPECT_EQ(count("SELECT COUNT(*) FROM returns"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM return_items"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements WHERE reference_type = 'return'"), 0);
    Json after = query("SELECT (SELECT COUNT(*) FROM journal_entries) AS entries, (SELECT COUNT(*) FROM "
                       "drawer_transactions) AS drawer, (SELECT COUNT(*) FROM customer_transactions) AS ledger, "
                       "(SELECT COUNT(*) FROM audit_logs) AS audit")[0];
    EXPECT_EQ(after, before);
    // 50 less the 5 sold: the two units of the failed return are not back on the shelf.
    EXPECT_DOUBLE_EQ(total_stock(tea), 45);
}

INSTANTIATE_TEST_SUITE_P(Steps, ReturnFailureTest,
                         ::testing::Values("return_items", "inventory_movements", "drawer_transactions",
                                           "customer_transactions", "journal_entry_lines"));

// The check of what remains and the writing of the return must be one step. If both tills could
// read a remainder of 2 before either wrote, 4 units would come back from a sale of 2.
TEST_F(ReturnsTest, TwoTillsReturningTheSameRemainderAtOnceGetOneReturnAndOneRefusal) {
    const std::string path = db->db_path();
    for (int round = 0; round < 8; ++round) {
        // A new sale in each round, so the remainder is 2 again when the tills start.
        int64_t invoice = sale(Json::array({line(tea, 2, 10)}), 20).get<int64_t>();
        std::atomic<int> ready{0};
        std::string outcomes[2];
        auto till = [&](int index) {
            // Each thread opens the same file through a Database of its own, as two separate tills
            // would, so they meet in the database and not in a shared object.
            Database other(path);
            // Connecting before reporting ready keeps the time it takes out of the race; each
            // thread then waits until both are connected.
            other.get_connection();
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
            try {
                other.call(Actor::local_owner(), "create_return", Json::array(),
                           {{"invoice_id", invoice}, {"branch_id", 1}, {"user_id", 1}, {"customer_id", nullptr},
                            {"items", Json::array({back(tea, 2, 10)})}, {"total", 20}, {"refund_method", "cash"}});
                // Each thread writes only its own element, so no lock is needed; the array is read
                // after both have been joined.
                outcomes[index] = "ok";
            } catch (const UserError& error) {
                outcomes[index] = error.code();
            }
        };
        std::thread first(till, 0), second(till, 1);
        first.join();
        second.join();
        // Either till may win, so the outcomes are compared without regard to order.
        std::multiset<std::string> got(std::begin(outcomes), std::end(outcomes));
        ASSERT_EQ(got, (std::multiset<std::string>{"ok", "return_exceeds_sold"})) << "round " << round;
    }
    // In each round 2 go out and 2 come back; one return counted twice would leave more than 50.
    EXPECT_DOUBLE_EQ(total_stock(tea), 50);
}

TEST_F(ReturnsTest, ListsShowNamesAndFilterByLocalDayAndBranch) {
    int64_t customer = add_customer("Huda");
    int64_t invoice = sale(Json::array({line(tea, 5, 10)}), 50, {{"customer_id", customer}}).get<int64_t>();
    int64_t id = return_id(give_back(invoice, Json::array({back(tea, 1, 10)}), 10, {{"customer_id", customer}}));
    // The fixed clock is 2026-03-14 22:30 UTC, already the 15th in the store's zone.
    struct Case {
        Json start, end, branch;
        size_t rows;
    };
    // A null leaves its filter out. The one return belongs to branch 1 and to the 15th, so the day
    // before and branch 2 must both give no rows.
    const Case cases[] = {{"2026-03-15", "2026-03-15", nullptr, 1}, {"2026-03-14", "2026-03-14", nullptr, 0},
                          {nullptr, nullptr, 1, 1},                {nullptr, nullptr, 2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(call("get_all_returns", Json::array({c.start, c.end, c.branch})).size(), c.rows)
            << c.start << " " << c.branch;
    Json row = call("get_all_returns")[0];
    // The local variable named invoice hides the fixture's method, so the method is called by its
    // class name.
    EXPECT_EQ(row["invoice_number"], SalesTest::invoice(invoice)["invoice_number"]);
    EXPECT_EQ(row["customer_name"], "Huda");
    EXPECT_FALSE(row["user_name"].is_null());
    EXPECT_EQ(row["reason"], "تالف");
    Json items = call("get_return_items", Json::array({id}));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["product_name"], "شاي");
    Json audit = query("SELECT record_id, description FROM audit_logs WHERE action = 'RETURN'");
    ASSERT_EQ(audit.size(), 1u);
    // The audit row points at the invoice, not at the return; the return is found by its number in
    // the description.
    EXPECT_EQ(audit[0]["record_id"], invoice);
    EXPECT_EQ(audit[0]["description"], "إنشاء مرتجع RET-20260315-0001 للفاتورة " + std::to_string(invoice));
}

}  // namespace
}  // namespace orvessa::testing
