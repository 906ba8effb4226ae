// Lines sold in units (a carton of 12) move their pieces and keep their unit; returns give back per sold line
// at most what is left of it and at most what was paid for it; a cash refund never pays out more cash than the
// invoice took; purchases in units bring their pieces in at the piece's cost.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/accounting/ledger_invariants.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

class UnitsAndRefundsTest : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        juice = add_product("عصير", "500", {{"stock_qty", 100}, {"cost_price", 5}, {"sell_price", 10}});
        call("add_product_unit", Json::array(),
             {{"product_id", juice}, {"unit_name", "كرتونة"}, {"barcode", "7290009000016"}, {"quantity_per_unit", 12},
              {"sell_price", 110}});
        baseline = stock_baseline(*db);
    }
    void TearDown() override {
        expect_sales_invariants(*db, baseline);
        expect_ledger_invariants(*db);
        SalesTest::TearDown();
    }
    static Json carton(int64_t product, double quantity, double price) {
        return {{"product_id", product}, {"quantity", quantity}, {"unit_price", price}, {"unit_name", "كرتونة"},
                {"quantity_per_unit", 12}, {"total", quantity * price}};
    }
    // A carton (110.00) and 2 pieces (10.00) with 16 % tax: 130.00 + 20.80 = 150.80, paid in cash.
    int64_t carton_and_pieces_sale(Json extra = Json::object()) {
        Json kwargs = {{"tax_rate", 16}, {"tax_amount", 20.8}, {"subtotal", 130}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return sale(Json::array({carton(juice, 1, 110), line(juice, 2, 10)}), 150.8, kwargs).get<int64_t>();
    }
    Json give_back(int64_t invoice_id, const Json& items, double total, Json extra = Json::object()) {
        Json kwargs = {{"invoice_id", invoice_id}, {"branch_id", 1}, {"user_id", 1},        {"customer_id", nullptr},
                       {"items", items},           {"total", total}, {"refund_method", "cash"}, {"reason", "test"}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("create_return", Json::array(), kwargs);
    }
    static Json back_line(int64_t item, int64_t product, double quantity, double price) {
        return {{"invoice_item_id", item}, {"product_id", product}, {"quantity", quantity}, {"unit_price", price},
                {"total", quantity * price}};
    }
    double drawer_total() { return scalar("SELECT TOTAL(amount) FROM drawer_transactions").get<double>(); }

    int64_t juice = 0;
    std::map<int64_t, double> baseline;
};

TEST_F(UnitsAndRefundsTest, ACartonMovesItsPiecesAtThePieceCostAndKeepsItsUnit) {
    int64_t invoice = carton_and_pieces_sale();
    EXPECT_DOUBLE_EQ(total_stock(juice), 100 - 12 - 2);
    Json lines = query("SELECT quantity, unit_price, cost_price, unit_name, quantity_per_unit FROM invoice_items "
                       "WHERE invoice_id = ? ORDER BY id",
                       Json::array({invoice}));
    EXPECT_EQ(lines[0]["unit_name"], "كرتونة");
    EXPECT_DOUBLE_EQ(lines[0]["quantity"].get<double>(), 1);
    EXPECT_DOUBLE_EQ(lines[0]["cost_price"].get<double>(), 60);  // 12 pieces at 5.00
    EXPECT_TRUE(lines[1]["unit_name"].is_null());
    EXPECT_TRUE(lines[1]["quantity_per_unit"].is_null());
    // Cost of goods sold: 14 pieces at 5.00.
    bool found = false;
    for (const auto& [code, debit, credit] : entry_lines("invoice", invoice))
        if (code == "51") {
            EXPECT_DOUBLE_EQ(debit, 70);
            found = true;
        }
    EXPECT_TRUE(found);
    // A unit the product does not have is refused.
    Json odd = carton(juice, 1, 110);
    odd["quantity_per_unit"] = 7;
    EXPECT_EQ(refusal_code([&] { sale(Json::array({odd}), 110); }), "unknown_unit");
}

TEST_F(UnitsAndRefundsTest, EachSoldLineGivesBackExactlyWhatItSoldAtWhatWasPaid) {
    int64_t invoice = carton_and_pieces_sale();
    Json lines = call("get_returnable_lines", Json::array({invoice}));
    ASSERT_EQ(lines.size(), 2u);
    int64_t carton_line = lines[0]["invoice_item_id"].get<int64_t>();
    int64_t piece_line = lines[1]["invoice_item_id"].get<int64_t>();
    struct Expect {
        double left, left_units, paid, gross;
    };
    const Expect expected[] = {{12, 1, 110, 127.6}, {2, 2, 10, 11.6}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(lines[i]["left"].get<double>(), expected[i].left) << i;
        EXPECT_DOUBLE_EQ(lines[i]["left_units"].get<double>(), expected[i].left_units) << i;
        EXPECT_DOUBLE_EQ(lines[i]["paid_unit_price"].get<double>(), expected[i].paid) << i;
        EXPECT_DOUBLE_EQ(lines[i]["paid_unit_gross"].get<double>(), expected[i].gross) << i;
    }

    // The carton comes back whole: 12 pieces, 127.60 out of the drawer.
    give_back(invoice, Json::array({back_line(carton_line, juice, 1, 110)}), 110);
    EXPECT_DOUBLE_EQ(total_stock(juice), 98);
    EXPECT_NEAR(drawer_total(), 150.8 - 127.6, 1e-9);
    EXPECT_EQ(query("SELECT unit_name FROM return_items")[0]["unit_name"], "كرتونة");
    // Then the pieces, line by line; nothing is left of either line after.
    give_back(invoice, Json::array({back_line(piece_line, juice, 2, 10)}), 20);
    EXPECT_DOUBLE_EQ(total_stock(juice), 100);
    EXPECT_NEAR(drawer_total(), 0, 1e-9);
    for (const Json& line : call("get_returnable_lines", Json::array({invoice})))
        EXPECT_DOUBLE_EQ(line["left"].get<double>(), 0);
    EXPECT_EQ(refusal_code([&] { give_back(invoice, Json::array({back_line(piece_line, juice, 1, 10)}), 10); }),
              "return_exceeds_sold");
    EXPECT_EQ(refusal_code([&] { give_back(invoice, Json::array({line(juice, 1, 10)}), 10); }), "return_exceeds_sold");
    // The cost of what came back leaves cost of goods sold again: 60.00 for the carton, 10.00 for the pieces.
    EXPECT_DOUBLE_EQ(scalar("SELECT TOTAL(l.credit) FROM journal_entry_lines l JOIN journal_entries e ON e.id = l.entry_id "
                            "JOIN accounts a ON a.id = l.account_id WHERE e.reference_type = 'return' AND a.code = '51'")
                         .get<double>(),
                     70);
}

TEST_F(UnitsAndRefundsTest, AReturnNamingNoLineTakesThePiecesFromTheProductsLinesInOrder) {
    int64_t invoice = carton_and_pieces_sale();
    // 5 pieces: the carton line's 12 come first (it is the first line), at 110 / 12 paid a piece.
    give_back(invoice, Json::array({{{"product_id", juice}, {"quantity", 5}, {"unit_price", 9}, {"total", 45}}}), 45);
    Json lines = call("get_returnable_lines", Json::array({invoice}));
    EXPECT_DOUBLE_EQ(lines[0]["left"].get<double>(), 7);
    EXPECT_DOUBLE_EQ(lines[1]["left"].get<double>(), 2);
    EXPECT_DOUBLE_EQ(call("get_returned_quantities", Json::array({invoice}))[0]["quantity"].get<double>(), 5);
}

TEST_F(UnitsAndRefundsTest, ARefundAboveWhatWasPaidIsRefusedByTheStore) {
    // Two juices at 10.00 with a 10 % promotion: 18.00 + 2.88 tax = 20.88 paid.
    int64_t invoice = sale(Json::array({{{"product_id", juice}, {"quantity", 2}, {"unit_price", 10}, {"discount", 2},
                                         {"total", 18}}}),
                           20.88, {{"subtotal", 18}, {"tax_rate", 16}, {"tax_amount", 2.88}})
                          .get<int64_t>();
    int64_t item = call("get_returnable_lines", Json::array({invoice}))[0]["invoice_item_id"].get<int64_t>();
    struct Case {
        const char* what;
        double quantity, price, total;
        const char* refusal;  // empty: accepted
    };
    const Case cases[] = {
        {"the catalogue price, not what was paid", 2, 10, 20, "refund_exceeds_paid"},
        {"a price above the sale's", 1, 1000, 1000, "refund_exceeds_paid"},
        {"what was paid, but a total of the cashier's own above it", 1, 9, 15, "totals_mismatch"},
        {"one at what was paid", 1, 9, 9, ""},
        {"the other at what was paid", 1, 9, 10.44, ""},
    };
    double drawer = drawer_total();
    for (const Case& c : cases) {
        std::string got = refusal_code([&] { give_back(invoice, Json::array({back_line(item, juice, c.quantity, c.price)}), c.total); });
        EXPECT_EQ(got, c.refusal) << c.what;
        if (got.empty()) drawer -= 10.44;
        EXPECT_NEAR(drawer_total(), drawer, 1e-9) << c.what;
    }
    EXPECT_NEAR(drawer_total(), 0, 1e-9);  // 20.88 in, 2 x 10.44 out
}

TEST_F(UnitsAndRefundsTest, ACashRefundPaysOutOnlyTheCashTheInvoiceTook) {
    int64_t customer = add_customer("مدين");
    // A credit sale never paid: the refund lowers what the customer owes, the drawer pays nothing.
    int64_t credit_sale = sale(Json::array({line(juice, 2, 10)}), 20,
                               {{"customer_id", customer}, {"paid_amount", 0}, {"payment_method", "credit"}})
                              .get<int64_t>();
    give_back(credit_sale, Json::array({line(juice, 2, 10)}), 20);
    EXPECT_NEAR(drawer_total(), 0, 1e-9);
    EXPECT_NEAR(customer_balance(customer), 0, 1e-9);

    // Half paid in cash: 10.00 back from the drawer, 10.00 off the account.
    int64_t half = sale(Json::array({line(juice, 2, 10)}), 20,
                        {{"customer_id", customer}, {"paid_amount", 10}, {"payment_method", "cash"}})
                       .get<int64_t>();
    give_back(half, Json::array({line(juice, 2, 10)}), 20);
    EXPECT_NEAR(drawer_total(), 0, 1e-9);  // 10 in, 10 out
    EXPECT_NEAR(customer_balance(customer), 0, 1e-9);

    // Paid by card with no customer: no account could take it, so a cash refund is refused.
    int64_t card = sale(Json::array({line(juice, 1, 10)}), 10, {{"payment_method", "card"}}).get<int64_t>();
    EXPECT_EQ(refusal_code([&] { give_back(card, Json::array({line(juice, 1, 10)}), 10); }), "cash_refund_exceeds_paid");
    EXPECT_EQ(count("SELECT COUNT(*) FROM returns WHERE invoice_id = " + std::to_string(card)), 0);
}

TEST_F(UnitsAndRefundsTest, APurchaseInCartonsBringsItsPiecesAtThePieceCost) {
    int64_t fresh = add_product("ماء", "600", {{"stock_qty", 0}, {"cost_price", 0}});
    call("add_product_unit", Json::array(),
         {{"product_id", fresh}, {"unit_name", "كرتونة"}, {"quantity_per_unit", 12}, {"sell_price", 80}});
    Json bought = {{"branch_id", 1}, {"user_id", 1}, {"supplier_id", nullptr},
                   {"items", Json::array({carton(fresh, 2, 60)})}, {"total", 120}, {"paid_amount", 120},
                   {"payment_method", "cash"}};
    Json tampered = bought;
    tampered["total"] = 100;
    tampered["paid_amount"] = 100;
    EXPECT_EQ(refusal_code([&] { call("create_purchase", Json::array(), tampered); }), "totals_mismatch");
    EXPECT_DOUBLE_EQ(total_stock(fresh), 0);
    call("create_purchase", Json::array(), bought);
    EXPECT_DOUBLE_EQ(total_stock(fresh), 24);
    EXPECT_DOUBLE_EQ(scalar("SELECT cost_price FROM products WHERE id = ?", Json::array({fresh})).get<double>(), 5);
    EXPECT_EQ(query("SELECT unit_name FROM purchase_items")[0]["unit_name"], "كرتونة");
}

}  // namespace
}  // namespace orvessa::testing
