// Money as documents store it: rounded once to the currency's minor unit, and compared to half a cent.
#pragma once
#include <string_view>

#include "store/core/money.hpp"

namespace orvessa {

// Decimals of a currency's minor unit: 3 for the dinars and rials that have fils or baisa, else 2.
int currency_minor_digits(std::string_view currency_code);
inline double round_to_currency(double amount, std::string_view currency_code) {
    return round_money(amount, currency_minor_digits(currency_code));
}

// Two figures of one document are the same money when they differ by no more than half a cent.
inline constexpr double kHalfCent = 0.005;
inline bool same_money(double a, double b) { return (a > b ? a - b : b - a) <= kHalfCent + 1e-9; }

}  // namespace orvessa
