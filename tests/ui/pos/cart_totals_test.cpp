// The till's totals are the store's arithmetic: the shared table of hand-worked sales, as carts.
#include <gtest/gtest.h>

#include "tests/support/sale_cases.hpp"
#include "ui/pos/cart.hpp"
#include "ui/pos/checkout/checkout_figures.hpp"

namespace orvessa::testing {
namespace {

using namespace orvessa::ui::pos;

// Each shared sale case is turned into a till cart, and the till's totals, payment figures and
// invoice lines are compared with the results worked out by hand in that case. The lines keep the
// order of the case's terms, which the test relies on when it pairs them by index. The case name
// follows each comparison, so a failure tells which sale broke.
Cart cart_of(const SaleCase& c) {
    Cart cart;
    for (const sales::SaleLineTerms& terms : c.terms.lines) {
        CartLine line;
        line.product_id = terms.product_id;
        line.quantity = terms.quantity;
        line.unit_price = terms.unit_price;
        line.discount = terms.discount;
        line.product = {{"unit_quantity", terms.quantity_per_unit}, {"unit_name", "كرتونة"}};
        // The line total depends on the quantity, price and discount, so it is computed after they
        // are set.
        line.recompute_total();
        cart.items.push_back(line);
    }
    cart.discount_type = c.terms.discount_type;
    cart.discount_amount = c.terms.discount_value;
    cart.loyalty_discount = c.terms.loyalty_discount;
    // The cases carry no delivery flag; a fee above 0 makes the cart a delivery.
    cart.is_delivery = c.terms.delivery_fee > 0;
    cart.delivery_fee = c.terms.delivery_fee;
    cart.currency = c.terms.currency_code;
    return cart;
}

TEST(CartTotalsTest, TheTillShowsTheStoresFiguresForEveryCase) {
    for (const SaleCase& c : sale_cases()) {
        Cart cart = cart_of(c);
        CartTotals totals = compute_totals(cart, c.terms.bundles, c.terms.tax_rate, c.terms.exchange_rate);
        EXPECT_NEAR(totals.subtotal, c.subtotal, 1e-9) << c.name;
        EXPECT_NEAR(totals.discount, c.discount, 1e-9) << c.name;
        EXPECT_NEAR(totals.bundle, c.bundle, 1e-9) << c.name;
        EXPECT_NEAR(totals.tax, c.tax, 1e-9) << c.name;
        EXPECT_NEAR(totals.total, c.total, 1e-9) << c.name;
        // What the payment dialog charges is the same total; the invoice lines carry their unit and discount.
        CheckoutFigures figures = checkout_figures(totals, cart, c.terms.tax_rate, FigureKind::Payment);
        EXPECT_NEAR(figures.total, c.total, 1e-9) << c.name;
        Json lines = invoice_lines(cart, false);
        for (size_t i = 0; i < cart.items.size(); ++i) {
            const sales::SaleLineTerms& terms = c.terms.lines[i];
            // The term's discount is per unit while the invoice line holds it for the whole line:
            // 3 units at 2 off each give 6.
            EXPECT_NEAR(lines[i]["discount"].get<double>(), terms.quantity * terms.discount, 1e-9) << c.name;
            // A line sold in single units leaves the key out altogether; it appears only when the
            // factor differs from 1.
            EXPECT_EQ(lines[i].contains("quantity_per_unit"), terms.quantity_per_unit != 1) << c.name;
        }
    }
}

}  // namespace
}  // namespace orvessa::testing
