/*
 * Turns raw till input into a code and a quantity by peeling the text in a fixed order: quantity
 * prefix, leading digit, then stray characters. The prefix must go first, because the final filter
 * would drop the '*' that marks it. No state is kept between calls.
 */
#include "ui/pos/scan_code.hpp"

#include <cctype>
#include <cmath>

#include "store/core/text.hpp"

namespace orvessa::ui::pos {
namespace {

// Digits with at most one decimal point; the whole text must be the number.
std::optional<double> read_quantity(const std::string& text) {
    std::string part = trim_text(text);
    if (part.empty()) return std::nullopt;
    int points = 0;
    bool digits = false;
    for (char c : part) {
        if (c == '.') {
            ++points;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    // Rejects "." and "1.2.3"; std::stod alone would read the latter as 1.2 and ignore the rest.
    if (!digits || points > 1) return std::nullopt;
    double value = std::stod(part);
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

std::optional<ScannedCode> parse_scanned_text(const std::string& text, std::optional<double> manual_quantity) {
    std::string code = trim_text(text);
    if (code.empty()) return std::nullopt;
    double quantity = manual_quantity.value_or(1.0);
    size_t mark = code.find('*');
    if (mark == std::string::npos) mark = code.find_first_of("xX");
    if (mark != std::string::npos) {
        // A mark with no number before it belongs to the code: "BOX12" stays whole and keeps the
        // manual quantity, or 1.
        if (auto prefix = read_quantity(code.substr(0, mark))) {
            quantity = *prefix;
            code = code.substr(mark + 1);
        }
    }
    code = trim_text(code);
    // The length is taken after the prefix is gone but before separators are dropped, and one
    // character goes at most: "2*05901234123457" gives 5901234123457.
    if (code.size() > 13 && (code.front() == '5' || code.front() == '0')) code.erase(0, 1);
    std::string clean;
    for (char c : code)
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) clean += c;
    if (clean.empty()) return std::nullopt;
    return ScannedCode{clean, quantity};
}

}  // namespace orvessa::ui::pos
