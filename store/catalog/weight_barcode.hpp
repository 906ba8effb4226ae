// Scale (weight) barcodes: EAN-13 "2" + five-digit PLU + "0" + five-digit grams + check digit.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

// The EAN-13 check digit of twelve digits; anything else is refused (UserError "invalid_barcode_digits").
char calculate_ean13_check_digit(std::string_view code_12);

// The weight barcode of a PLU and a weight. The grams field holds five digits, so a weight of 100 kg or more
// is refused ("weight_too_large"), as are negative weights and PLUs that are not digits.
std::string generate_weight_barcode(std::string_view weight_code, double weight_kg);

struct ScaleBarcode {
    std::string plu;   // five digits as printed
    double weight_kg;  // grams / 1000
};
// Reads a scanned 13-character code that begins with "2"; the check digit is not verified.
std::optional<ScaleBarcode> decode_weight_barcode(std::string_view code);

}  // namespace orvessa
