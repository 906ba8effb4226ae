// Money rounding: half to even on the exact binary value, the one helper used everywhere.
#pragma once

namespace orvessa {

inline constexpr double kMoneyTolerance = 0.0001;

// Rounds to `places` decimals (2 for money, 4 for costs); 5.625 gives 5.62, 2.675 gives 2.67.
double round_money(double value, int places = 2);
inline double round_cost(double value) { return round_money(value, 4); }

inline bool money_equal(double a, double b) { return (a > b ? a - b : b - a) <= kMoneyTolerance + 1e-9; }  // 1e-9 absorbs binary noise

}  // namespace orvessa
