// What a scanner or the keyboard hands the till: an optional quantity prefix ("3*code", "1.5x code") and a
// code cleaned of everything but ASCII letters and digits.
#pragma once
#include <optional>
#include <string>

namespace orvessa::ui::pos {

struct ScannedCode {
    std::string code;
    double quantity = 1;
};

// Empty when nothing usable remains. A code longer than 13 characters that begins with "5" or "0" loses that
// first character (scanners that prefix a symbology digit).
std::optional<ScannedCode> parse_scanned_text(const std::string& text, std::optional<double> manual_quantity);

}  // namespace orvessa::ui::pos
