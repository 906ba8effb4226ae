// Shortest round-trip text of a number, with ".0" on whole values so that amounts read as amounts.
#include "store/core/number_text.hpp"

#include <charconv>

namespace orvessa {

std::string amount_text(double value) {
    char buffer[64];
    auto printed = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, printed.ptr);
    if (text.find_first_of(".eni") == std::string::npos) text += ".0";  // not after exponents, inf or nan
    return text;
}

}  // namespace orvessa
