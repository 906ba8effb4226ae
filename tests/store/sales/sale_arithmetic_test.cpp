// The sale's arithmetic as the store applies it: the shared table of cases, worked out by hand, computed by
// the pure function and accepted by create_invoice with the figures rounded as stored; the same sale with
// one figure tampered with is refused and writes nothing.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "store/sales/sale_arithmetic.hpp"
#include "tests/store/sales/sales_fixture.hpp"
#include "tests/support/sale_cases.hpp"

namespace orvessa::testing {
namespace {

// Tests the sale arithmetic from two sides with the one table sale_cases(): compute_sale is called
// on the terms directly, and create_invoice receives the same figures as a till would send them.
// For the store side, products_of must run first, because the map it returns turns the table's
// product ids into the ids the store gave, and arguments() looks each line up in it. Every case is
// first sent with one figure changed and then unchanged, so the acceptance at the end shows that
// the changed figure caused the refusals. The last two tests build their own sales through the
// fixture to check the refusal's message and the rounding of stored amounts.
class SaleArithmeticTest : public SalesTest {
protected:
    // The case's products (ids 1, 2, ... of the table), each with a carton of 12 for lines sold by the carton.
    std::map<int64_t, int64_t> products_of(const SaleCase& c) {
        // Keyed by the table's product id, with the store's id as value. A product sold on two
        // lines of a case is created once, so both lines draw on the same 100 pieces.
        std::map<int64_t, int64_t> made;
        for (const sales::SaleLineTerms& line : c.terms.lines) {
            if (!made.count(line.product_id))
                made[line.product_id] = add_product(c.name + " " + std::to_string(line.product_id),
                                                    Json(c.name + std::to_string(line.product_id)), {{"stock_qty", 100}});
            // A line sold by the piece needs no unit. Any other pack size has to be registered on
            // the product before arguments() sends it in the sale.
            if (line.quantity_per_unit != 1)
                call("add_product_unit", Json::array(),
                     {{"product_id", made[line.product_id]}, {"unit_name", "كرتونة"}, {"quantity_per_unit", line.quantity_per_unit},
                      {"sell_price", line.unit_price}});
        }
        return made;
    }
    // create_invoice's arguments as the till sends them: the bundle and points folded into the invoice discount.
    Json arguments(const SaleCase& c, const std::map<int64_t, int64_t>& products) {
        Json items = Json::array();
        for (const sales::SaleLineTerms& line : c.terms.lines) {
            // The table holds the discount per unit, while the till sends it for the whole line: 3
            // units at 10 with 1 off each go out as discount 3 and total 27.
            Json item = {{"product_id", products.at(line.product_id)},
                         {"quantity", line.quantity},
                         {"unit_price", line.unit_price},
                         {"discount", line.quantity * line.discount},
                         {"total", line.quantity * (line.unit_price - line.discount)}};
            if (line.quantity_per_unit != 1) item["quantity_per_unit"] = line.quantity_per_unit;
            items.push_back(item);
        }
        // A percent sale sends its rate as it stands. Any other type goes out as an amount made of
        // the three discounts added up, so 5 off, a bundle of 2 and points worth 1 are sent as 8.
        bool percent = c.terms.discount_type == "percent";
        return {{"branch_id", 1},
                {"user_id", 1},
                {"customer_id", nullptr},
                {"items", items},
                {"subtotal", c.subtotal},
                {"discount_type", percent ? "percent" : "amount"},
                {"discount_value", percent ? c.terms.discount_value : c.discount + c.bundle + c.terms.loyalty_discount},
                {"tax_rate", c.terms.tax_rate},
                {"tax_amount", c.tax},
                {"total", c.total},
                {"paid_amount", c.total},
                {"payment_method", "cash"},
                {"delivery_fee", c.terms.delivery_fee},
                {"order_type", c.terms.delivery_fee > 0 ? "delivery" : "sale"},
                {"currency_code", c.terms.currency_code},
                {"exchange_rate", c.terms.exchange_rate}};
    }
};

TEST_F(SaleArithmeticTest, ThePureFunctionGivesTheHandWorkedFigures) {
    for (const SaleCase& c : sale_cases()) {
        // No rounding is applied before the comparison, and the tolerance of 1e-9 is far below a
        // cent, so a figure that was worked out differently cannot pass as a rounding difference.
        sales::SaleFigures figures = sales::compute_sale(c.terms);
        EXPECT_NEAR(figures.subtotal, c.subtotal, 1e-9) << c.name;
        EXPECT_NEAR(figures.discount, c.discount, 1e-9) << c.name;
        EXPECT_NEAR(figures.bundle, c.bundle, 1e-9) << c.name;
        EXPECT_NEAR(figures.tax, c.tax, 1e-9) << c.name;
        EXPECT_NEAR(figures.total, c.total, 1e-9) << c.name;
    }
}

TEST_F(SaleArithmeticTest, TheStoreAcceptsEachCaseAndRefusesItTamperedWriting) {
    for (const SaleCase& c : sale_cases()) {
        if (c.terms.loyalty_discount > 0) continue;  // points are spent by the counter sale (counter_sale_test)
        // Made anew for each case and named after it, because all cases share this test's one
        // database and each expects to start from 100 pieces.
        std::map<int64_t, int64_t> products = products_of(c);
        Json good = arguments(c, products);
        // Invoices of earlier cases are still in the table, so the refusals are checked against
        // this count and not against zero.
        int64_t invoices = count("SELECT COUNT(*) FROM invoices");
        // Each figure a cent off, and a line total that is not its quantity x price less its discount.
        for (const char* figure : {"subtotal", "tax_amount", "total"}) {
            Json tampered = good;
            tampered[figure] = good[figure].get<double>() + 0.01;
            // The payment follows the changed total, so the sale is still paid in full and the
            // total is the only figure out of step.
            if (std::string(figure) == "total") tampered["paid_amount"] = tampered["total"];
            // refusal() returns the code, then the message, and rfind from position 0 tests only
            // the start. An accepted sale returns an empty string, which fails here too.
            EXPECT_EQ(refusal([&] { call("create_invoice", Json::array(), tampered); }).rfind("totals_mismatch", 0), 0u)
                << c.name << " " << figure;
        }
        Json line_tampered = good;
        // The invoice's own figures stay correct, so only the check of the line against its
        // quantity, price and discount can notice this.
        line_tampered["items"][0]["total"] = good["items"][0]["total"].get<double>() - 1;
        EXPECT_EQ(refusal([&] { call("create_invoice", Json::array(), line_tampered); }).rfind("totals_mismatch", 0), 0u)
            << c.name;
        EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), invoices) << c.name;

        // Sent after the refusals on purpose: had one of them moved stock, the count of pieces
        // below would come out too low.
        int64_t id = call("create_invoice", Json::array(), good).get<int64_t>();
        Json stored = invoice(id);
        EXPECT_DOUBLE_EQ(stored["subtotal"].get<double>(), c.subtotal) << c.name;
        EXPECT_DOUBLE_EQ(stored["tax_amount"].get<double>(), c.tax) << c.name;
        EXPECT_DOUBLE_EQ(stored["total"].get<double>(), c.total) << c.name;
        // Stock moves in base pieces: a carton of 12 takes 12.
        for (const auto& [key, product] : products) {
            // Lines of the same product are added up before comparing: 2 cartons of 12 and 3
            // single pieces take 27 and leave 73.
            double pieces = 0;
            for (const sales::SaleLineTerms& line : c.terms.lines)
                if (line.product_id == key) pieces += line.quantity * line.quantity_per_unit;
            EXPECT_NEAR(total_stock(product), 100 - pieces, 1e-9) << c.name;
        }
    }
}

TEST_F(SaleArithmeticTest, TheMessageNamesBothFigures) {
    int64_t tea = add_product("شاي", "100", {{"stock_qty", 10}});
    // The line is worth 2 x 10 = 20 and the subtotal agrees, but the total is given as 2, so the
    // refusal has a sent and a computed figure to name.
    std::string message = refusal([&] { sale(Json::array({line(tea, 2, 10)}), 2, {{"subtotal", 20}, {"paid_amount", 2}}); });
    EXPECT_NE(message.find("totals_mismatch"), std::string::npos) << message;
    EXPECT_NE(message.find("(2"), std::string::npos) << message;
    EXPECT_NE(message.find("(20"), std::string::npos) << message;
}

TEST_F(SaleArithmeticTest, AmountsAreStoredRoundedToTheCurrencyOnce) {
    // A weighed product, so that fractional quantities can be sold; the three sales together take
    // 2.1346 of the 10 in stock.
    int64_t nuts = add_product("مكسرات", "300", {{"stock_qty", 10}, {"is_weighted", 1}, {"weight_code", "31"}, {"sell_price", 8.12}});
    int64_t customer = add_customer("عميل آجل");
    struct Case {
        const char* currency;
        double quantity;
        double price;
        double stored;  // quantity x price rounded to the currency's minor unit
    };
    // 0.45 kg x 8.12 = 3.654: 3.65 in shekels, 3.654 in Jordanian dinars (three decimals); 1.2346 x 10 = 12.346.
    const Case cases[] = {{"ILS", 0.45, 8.12, 3.65}, {"JOD", 0.45, 8.12, 3.654}, {"USD", 1.2346, 10, 12.35}};
    // The currencies tell rounding rules apart: two decimals everywhere would store 3.65 for the
    // dinar sale, and cutting off instead of rounding would store 12.34 for the dollar sale.
    for (const Case& c : cases) {
        double total = c.quantity * c.price;
        // The total is sent unrounded, which leaves the rounding to the store. Nothing is paid, so
        // the whole amount goes to the customer's ledger, where the last check reads it.
        Json id = sale(Json::array({line(nuts, c.quantity, c.price)}), total,
                       {{"customer_id", customer}, {"paid_amount", 0}, {"payment_method", "credit"},
                        {"currency_code", c.currency}});
        Json stored = invoice(id.get<int64_t>());
        EXPECT_DOUBLE_EQ(stored["total"].get<double>(), c.stored) << c.currency;
        EXPECT_DOUBLE_EQ(stored["subtotal"].get<double>(), c.stored) << c.currency;
        // The line and the ledger row must hold the same rounded figure as the invoice, or the
        // customer would owe something other than what was invoiced.
        EXPECT_DOUBLE_EQ(scalar("SELECT total FROM invoice_items WHERE invoice_id = ?", Json::array({id})).get<double>(),
                         c.stored)
            << c.currency;
        EXPECT_DOUBLE_EQ(scalar("SELECT amount FROM customer_transactions WHERE reference_type = 'invoice' AND "
                                "reference_id = ? AND transaction_type = 'sale'",
                                Json::array({id}))
                             .get<double>(),
                         c.stored)
            << c.currency;
    }
}

}  // namespace
}  // namespace orvessa::testing
