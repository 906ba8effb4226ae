// to_chars in fixed notation prints the exact binary value correctly rounded (ties to even),
// which is exactly the rounding the documents need.
#include "store/core/money.hpp"

#include <charconv>
#include <cmath>

namespace orvessa {

double round_money(double value, int places) {
    if (!std::isfinite(value)) return value;
    char buffer[400];
    auto printed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    double rounded = 0.0;
    std::from_chars(buffer, printed.ptr, rounded);
    return rounded == 0.0 ? 0.0 : rounded;  // no negative zero in stored amounts
}

}  // namespace orvessa
