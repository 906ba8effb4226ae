// The money of one checkout, computed once from the shown cart, and the store arguments built from it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"
#include "ui/pos/cart.hpp"

namespace orvessa::ui::pos {

struct CheckoutFigures {
    double subtotal = 0;
    double discount = 0;  // the invoice discount as an amount
    double bundle = 0;
    std::string bundle_label;
    double tax_rate = 0;
    double tax = 0;
    double delivery = 0;
    double loyalty = 0;
    double redeemed_points = 0;
    double total = 0;  // what the customer pays
};

// How the figures treat a loyalty redemption and delivery: the payment dialog counts both, fast cash skips
// the redemption, a quotation skips both.
enum class FigureKind { Payment, FastCash, Quotation };

CheckoutFigures checkout_figures(const CartTotals& totals, const Cart& cart, double tax_rate, FigureKind kind);

// Who sells where, as the invoice records it.
struct SaleContext {
    int64_t branch_id = 1;
    int64_t user_id = 1;
};

// The invoice lines in cart order; fast cash sends no serial numbers.
Json invoice_lines(const Cart& cart, bool with_serials);

// The invoice notes, trimmed: the redeemed points (`points_note`, empty when none), the bundle offer and the
// payment note, each on its own line. `currency` is the symbol the bundle amount is shown with.
std::string invoice_notes(const CheckoutFigures& figures, const std::string& points_note,
                          const std::string& payment_note, const std::string& currency);

// The named arguments of create_invoice for a cash or credit sale of the cart.
Json invoice_arguments(const Cart& cart, const CheckoutFigures& figures, const SaleContext& sale, double exchange_rate,
                       const std::string& payment_method, double paid_amount, const std::string& notes,
                       bool with_serials);

// The named arguments of create_quotation.
Json quotation_arguments(const Cart& cart, const CheckoutFigures& figures, const SaleContext& sale, double exchange_rate);

// Amounts the way the payment messages show them: thousands separators and two decimals.
std::string grouped_amount(double amount);

}  // namespace orvessa::ui::pos
