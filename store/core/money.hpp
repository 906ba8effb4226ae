// Money rounding: half to even on the exact binary value, the one helper used everywhere.
#pragma once
#include <string_view>

namespace orvessa {

inline constexpr double kMoneyTolerance = 0.0001;

// Rounds to `places` decimals (2 for money, 4 for costs); 5.625 gives 5.62, 2.675 gives 2.67.
double round_money(double value, int places = 2);
inline double round_cost(double value) { return round_money(value, 4); }

inline bool money_equal(double a, double b) { return (a > b ? a - b : b - a) <= kMoneyTolerance + 1e-9; }  // 1e-9 absorbs binary noise

// Decimals of a currency's minor unit: 3 for the dinars and rials that have fils or baisa, else 2.
int currency_minor_digits(std::string_view currency_code);
// Money as it is stored: rounded once, to the currency's minor unit.
inline double round_to_currency(double amount, std::string_view currency_code) {
    return round_money(amount, currency_minor_digits(currency_code));
}

// Two figures of one document are the same money when they differ by no more than half a cent.
inline constexpr double kHalfCent = 0.005;
inline bool same_money(double a, double b) { return (a > b ? a - b : b - a) <= kHalfCent + 1e-9; }

}  // namespace orvessa
