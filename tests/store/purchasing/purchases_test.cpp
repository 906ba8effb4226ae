// create_purchase: weighted-average cost (cartons, pieces, recipes), the purchase entry, supplier and drawer,
// drafts, serials, refusals, and that a failing step leaves no trace.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/accounting/ledger_invariants.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

using Lines = std::vector<std::tuple<std::string, double, double>>;

class PurchasesTest : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        supplier = call("add_supplier", Json::array({"مورد"})).get<int64_t>();
    }
    void TearDown() override {
        expect_sales_invariants(*db, baseline);
        expect_ledger_invariants(*db);
        EXPECT_EQ(count("SELECT COUNT(*) FROM suppliers s WHERE ABS(COALESCE(s.balance, 0) - (SELECT TOTAL(CASE WHEN "
                        "t.transaction_type = 'purchase' THEN 1 ELSE -1 END * ROUND(t.amount * t.exchange_rate, 2)) "
                        "FROM supplier_transactions t WHERE t.supplier_id = s.id)) > 0.001"),
                  0)
            << "a supplier balance that differs from the ledger";
        EXPECT_EQ(count("SELECT COUNT(*) FROM purchases p WHERE (SELECT COUNT(*) FROM journal_entries e WHERE "
                        "e.reference_type = 'purchase' AND e.reference_id = p.id) <> "
                        "(CASE WHEN p.status = 'completed' AND p.total > 0 THEN 1 ELSE 0 END)"),
                  0)
            << "a posted purchase without exactly one entry, or a draft with one";
        SalesTest::TearDown();
    }
    // Products are made before the baseline is taken: stock must then equal the baseline plus movements.
    void take_baseline() { baseline = stock_baseline(*db); }
    static Json bought(int64_t product_id, double quantity, double price) {
        return {{"product_id", product_id}, {"quantity", quantity}, {"unit_price", price}};
    }
    // A posted purchase from the supplier paid in full in cash; `extra` overrides any argument.
    Json buy(const Json& items, double total, Json extra = Json::object()) {
        Json kwargs = {{"branch_id", 1},    {"user_id", 1},           {"supplier_id", supplier}, {"items", items},
                       {"total", total},    {"paid_amount", total},   {"payment_method", "cash"}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("create_purchase", Json::array(), kwargs);
    }
    double cost(int64_t id) { return scalar("SELECT cost_price FROM products WHERE id = ?", Json::array({id})).get<double>(); }
    double supplier_balance() {
        return scalar("SELECT balance FROM suppliers WHERE id = ?", Json::array({supplier})).get<double>();
    }

    int64_t supplier = 0;
    std::map<int64_t, double> baseline;
};

struct AveragingCase {
    const char* what;
    double stock, cost;          // before the purchase
    std::vector<std::pair<double, double>> lines;  // quantity, price
    double rate;
    double expected;
};

class PurchaseAveragingTest : public PurchasesTest, public ::testing::WithParamInterface<AveragingCase> {};

TEST_P(PurchaseAveragingTest, NewCostWeighsTheStockBeforeAgainstWhatCameIn) {
    const AveragingCase& c = GetParam();
    int64_t product = add_product("سكر", "700", {{"stock_qty", std::max(c.stock, 0.0)}, {"cost_price", c.cost}});
    if (c.stock < 0) {  // sold short while negative stock is allowed
        db->set_setting("allow_negative_stock", "1");
        sale(Json::array({line(product, -c.stock, 10)}), -c.stock * 10);
    }
    take_baseline();
    Json items = Json::array();
    double total = 0;
    for (auto [quantity, price] : c.lines) {
        items.push_back(bought(product, quantity, price));
        total += quantity * price;
    }
    buy(items, total, {{"currency_code", c.rate == 1 ? "ILS" : "USD"}, {"exchange_rate", c.rate}});
    EXPECT_DOUBLE_EQ(cost(product), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseAveragingTest,
    ::testing::Values(AveragingCase{"10 at 5 then 10 at 8", 10, 5, {{10, 8}}, 1, 6.5},
                      AveragingCase{"no stock before", 0, 5, {{3, 8}}, 1, 8},
                      AveragingCase{"stock below zero before", -4, 5, {{3, 8}}, 1, 8},
                      AveragingCase{"two lines averaged first", 10, 5, {{4, 10}, {6, 12}}, 1, 8.1},
                      AveragingCase{"foreign price in base currency", 0, 5, {{2, 2}}, 3.75, 7.5}));

TEST_F(PurchasesTest, ACartonPricesItsPiecesAndAPiecePricesItsCartonsAndRecipesFollow) {
    int64_t piece = add_product("علبة", "710", {{"stock_qty", 0}, {"cost_price", 0}, {"is_raw_material", 1}});
    int64_t carton = add_product("كرتونة علب", "711",
                                 {{"stock_qty", 0}, {"cost_price", 0}, {"pieces_per_unit", 12}, {"linked_product_id", piece}});
    int64_t can = add_product("قنينة", "712", {{"stock_qty", 0}, {"cost_price", 0}, {"is_raw_material", 1}});
    int64_t crate = add_product("صندوق قناني", "713",
                                {{"stock_qty", 0}, {"cost_price", 0}, {"pieces_per_unit", 12}, {"linked_product_id", can}});
    int64_t gift = add_product("سلة هدايا", "714", {{"stock_qty", 0}, {"cost_price", 0}, {"is_composite", 1}});
    call("add_product_component", Json::array({gift, piece, 2}));
    call("add_product_component", Json::array({gift, can, 1}));
    take_baseline();

    buy(Json::array({bought(carton, 1, 60)}), 60);
    EXPECT_DOUBLE_EQ(cost(carton), 60);
    EXPECT_DOUBLE_EQ(cost(piece), 5);
    EXPECT_DOUBLE_EQ(total_stock(piece), 12);  // the carton's pieces came in with it
    EXPECT_DOUBLE_EQ(cost(gift), 10);

    buy(Json::array({bought(can, 6, 5.5)}), 33);
    EXPECT_DOUBLE_EQ(cost(crate), 66);
    EXPECT_DOUBLE_EQ(cost(gift), 15.5);
}

TEST_F(PurchasesTest, TheEntrySplitsStockTaxPaidAndOwedOnTheLocalBusinessDay) {
    int64_t product = add_product("زيت", "720", {{"stock_qty", 0}});
    take_baseline();
    Json result = buy(Json::array({bought(product, 100, 10)}), 1150,
                      {{"paid_amount", 500}, {"payment_method", "check"}, {"tax_amount", 150}});
    int64_t id = result[0].get<int64_t>();
    EXPECT_EQ(result[1], "PUR-20260315-0001");
    EXPECT_EQ(entry_lines("purchase", id),
              (Lines{{"114", 1000, 0}, {"212", 150, 0}, {"213", 0, 500}, {"211", 0, 650}}));
    // The fixed clock is 2026-03-14 22:30 UTC, already the 15th in the store's zone.
    EXPECT_EQ(entry_date("purchase", id), "2026-03-15");
    EXPECT_DOUBLE_EQ(supplier_balance(), 650);
    EXPECT_EQ(count("SELECT COUNT(*) FROM drawer_transactions"), 0);
    EXPECT_EQ(buy(Json::array({bought(product, 1, 10)}), 10)[1], "PUR-20260315-0002");
    Json audit = query("SELECT description FROM audit_logs WHERE table_name = 'purchases' ORDER BY id");
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[0]["description"], "إنشاء فاتورة مشتريات PUR-20260315-0001");
}

struct PaymentCase {
    const char* method;
    double paid;
    double balance;  // the supplier's after a purchase of 200
    double drawer;   // 0 when no drawer row
};

class PurchasePaymentTest : public PurchasesTest, public ::testing::WithParamInterface<PaymentCase> {};

TEST_P(PurchasePaymentTest, WhatIsPaidLeavesTheDrawerOnlyInCashAndTheRestIsOwed) {
    const PaymentCase& c = GetParam();
    int64_t product = add_product("أرز", "730", {{"stock_qty", 0}});
    take_baseline();
    buy(Json::array({bought(product, 20, 10)}), 200, {{"paid_amount", c.paid}, {"payment_method", c.method}});
    EXPECT_DOUBLE_EQ(supplier_balance(), c.balance);
    Json drawer = query("SELECT amount, type FROM drawer_transactions");
    if (c.drawer == 0) {
        EXPECT_TRUE(drawer.empty());
    } else {
        ASSERT_EQ(drawer.size(), 1u);
        EXPECT_DOUBLE_EQ(drawer[0]["amount"].get<double>(), c.drawer);
        EXPECT_EQ(drawer[0]["type"], "purchase");
    }
    EXPECT_DOUBLE_EQ(total_stock(product), 20);
}

INSTANTIATE_TEST_SUITE_P(Methods, PurchasePaymentTest,
                         ::testing::Values(PaymentCase{"cash", 200, 0, -200}, PaymentCase{"credit", 0, 200, 0},
                                           PaymentCase{"cash", 50, 150, -50}, PaymentCase{"check", 200, 0, 0}));

TEST_F(PurchasesTest, ADraftWritesHeaderAndLinesOnlyAndPostedSerialsAreSellable) {
    int64_t phone = add_product("هاتف", "740", {{"stock_qty", 0}, {"cost_price", 90}, {"has_serials", 1}});
    take_baseline();
    Json serial_line = bought(phone, 2, 100);
    serial_line["serials"] = Json::array({"IMEI-1", " IMEI-2 "});
    int64_t draft = buy(Json::array({serial_line}), 200, {{"is_posted", false}, {"paid_amount", 0}})[0].get<int64_t>();
    EXPECT_EQ(scalar("SELECT status FROM purchases WHERE id = ?", Json::array({draft})), "draft");
    EXPECT_EQ(call("get_purchase_items", Json::array({draft}))[0]["product_name"], "هاتف");
    for (const char* table : {"inventory_movements", "supplier_transactions", "drawer_transactions", "product_serials"})
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'purchase'"), 0);
    EXPECT_DOUBLE_EQ(cost(phone), 90);

    int64_t posted = buy(Json::array({serial_line}), 200)[0].get<int64_t>();
    int64_t line_id = scalar("SELECT id FROM purchase_items WHERE purchase_id = ?", Json::array({posted})).get<int64_t>();
    EXPECT_EQ(call("get_available_serials", Json::array({phone})), Json::array({"IMEI-1", "IMEI-2"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_serials WHERE purchase_item_id = ?", Json::array({line_id})), 2);
    EXPECT_DOUBLE_EQ(total_stock(phone), 2);
}

TEST_F(PurchasesTest, RefusalsChangeNothing) {
    int64_t product = add_product("ملح", "750", {{"stock_qty", 0}});
    take_baseline();
    struct Case {
        Json items;
        double total;
        Json extra;
        const char* code;
    };
    const Case cases[] = {
        {Json::array({bought(product, 1, 10)}), -10, {{"paid_amount", 0}}, "negative_amount"},
        {Json::array({bought(product, 1, 10)}), 10, {{"paid_amount", -1}}, "negative_amount"},
        {Json::array({bought(product, 1, 10)}), 10, {{"paid_amount", 10.01}}, "overpaid"},
        {Json::array({bought(product, 0, 10)}), 0, Json::object(), "invalid_purchase_line"},
        {Json::array({bought(product, -3, 10)}), 30, Json::object(), "invalid_purchase_line"},
        {Json::array({bought(product, 1, 10)}), 10, {{"supplier_id", nullptr}, {"paid_amount", 4}},
         "unpaid_purchase_without_supplier"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_code([&] { buy(c.items, c.total, c.extra); }), c.code) << c.extra;
    conn().exec("UPDATE fiscal_years SET status = 'closed'");
    EXPECT_EQ(refusal_code([&] { buy(Json::array({bought(product, 1, 10)}), 10); }), "fiscal_year_closed");
    conn().exec("UPDATE fiscal_years SET status = 'open'");
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchases"), 0);
    EXPECT_DOUBLE_EQ(total_stock(product), 0);
}

class PurchaseFailureTest : public PurchasesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PurchaseFailureTest, AStepThatFailsAfterTheFirstWriteLeavesNoTraceOfThePurchase) {
    int64_t product = add_product("بن", "760", {{"stock_qty", 10}, {"cost_price", 5}, {"has_serials", 1}});
    take_baseline();
    Json before = query("SELECT (SELECT COUNT(*) FROM journal_entries) AS entries, (SELECT COUNT(*) FROM "
                        "audit_logs) AS audit, (SELECT COUNT(*) FROM inventory_movements) AS moves")[0];
    conn().exec(std::string("CREATE TRIGGER jammed BEFORE INSERT ON ") + GetParam() +
                " BEGIN SELECT RAISE(ABORT, 'jammed'); END");
    Json line = bought(product, 2, 8);
    line["serials"] = Json::array({"S-1", "S-2"});
    EXPECT_ANY_THROW(buy(Json::array({line}), 16, {{"paid_amount", 6}}));
    conn().exec("DROP TRIGGER jammed");
    EXPECT_FALSE(conn().in_transaction());
    Json after = query("SELECT (SELECT COUNT(*) FROM journal_entries) AS entries, (SELECT COUNT(*) FROM "
                       "audit_logs) AS audit, (SELECT COUNT(*) FROM inventory_movements) AS moves")[0];
    EXPECT_EQ(after, before);
    for (const char* table : {"purchases", "purchase_items", "product_serials", "supplier_transactions",
                              "drawer_transactions"})
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    EXPECT_DOUBLE_EQ(total_stock(product), 10);
    EXPECT_DOUBLE_EQ(cost(product), 5);
    EXPECT_DOUBLE_EQ(supplier_balance(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, PurchaseFailureTest,
                         ::testing::Values("purchase_items", "product_serials", "inventory_movements",
                                           "supplier_transactions", "drawer_transactions", "journal_entry_lines"));

}  // namespace
}  // namespace orvessa::testing
