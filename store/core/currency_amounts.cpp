/*
 * Matches a currency code, case-sensitively, against the codes with three decimals; any other
 * text, even an empty one, gets two.
 */
#include "store/core/currency_amounts.hpp"

#include <algorithm>
#include <array>

namespace orvessa {

int currency_minor_digits(std::string_view currency_code) {
    static constexpr std::array<std::string_view, 7> kThreeDecimals = {"BHD", "IQD", "JOD", "KWD", "LYD", "OMR", "TND"};
    return std::find(kThreeDecimals.begin(), kThreeDecimals.end(), currency_code) != kThreeDecimals.end() ? 3 : 2;
}

}  // namespace orvessa
