// The currencies a customer may pay in, and the mixed payment's arithmetic.
#pragma once
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa::ui::pos {

struct PaymentCurrency {
    std::string code;
    std::string name;
    double rate = 0;  // base units per unit
};

// The active currencies with a rate above 0, in the store's order.
std::vector<PaymentCurrency> payment_currencies(const Json& currencies);

// One check row as typed; `amount_text` is what the amount field holds.
struct CheckRow {
    std::string number;
    std::string bank;
    std::string due_date;
    std::string amount_text;
};

// A counted check row, its amount in the cart currency.
struct CountedCheck {
    std::string number;
    std::string bank;
    std::string due_date;
    double amount = 0;
};

// A mixed payment's figures: what was entered in the payment currency and what it is worth in the cart's.
struct MixedFigures {
    double entered = 0;    // cash + card + checks, in the payment currency
    double paid = 0;       // in the cart currency
    double remaining = 0;  // left as the customer's debt
    double ratio = 1;      // payment rate / cart rate
    std::vector<CountedCheck> checks;
};

// Figures of cash, card and check rows (text as typed) paid at `pay_rate` against `total` at `cart_rate`.
// Not a number reads as 0, a negative amount as 0; a check row counts when any of its fields is filled.
MixedFigures mixed_figures(const std::string& cash, const std::string& card, const std::vector<CheckRow>& rows,
                           double pay_rate, double cart_rate, double total);

}  // namespace orvessa::ui::pos
