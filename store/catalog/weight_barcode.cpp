// Scale barcodes as the labels print them and the till reads them back.
#include "store/catalog/weight_barcode.hpp"

#include <algorithm>
#include <cmath>

#include "store/core/errors.hpp"

namespace orvessa {
namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Left-padded with zeros to five, then cut to the first five.
std::string five_digits(std::string text) {
    if (text.size() < 5) text.insert(0, 5 - text.size(), '0');
    return text.substr(0, 5);
}

}  // namespace

char calculate_ean13_check_digit(std::string_view code_12) {
    if (code_12.size() != 12 || !all_digits(code_12))
        throw UserError("invalid_barcode_digits", "الباركود يجب أن يتكون من 12 رقماً", "The barcode needs exactly 12 digits");
    int sum = 0;
    for (size_t i = 0; i < 12; ++i) sum += (code_12[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string generate_weight_barcode(std::string_view weight_code, double weight_kg) {
    if (!std::isfinite(weight_kg) || weight_kg < 0)
        throw UserError("invalid_weight", "الوزن غير صالح", "The weight is not valid");
    // Five digits of grams end at 99.999 kg: a larger weight would print a barcode of another weight.
    if (weight_kg >= 100)
        throw UserError("weight_too_large", "الوزن يجب أن يكون أقل من 100 كجم ليتسع له الباركود",
                        "The weight must be below 100 kg to fit the barcode");
    std::string plu = five_digits(std::string(weight_code));
    if (!all_digits(plu))
        throw UserError("invalid_weight_code", "كود الوزن يجب أن يكون أرقاماً فقط", "The weight code must be digits only");
    // The weight is cut to whole grams; the small margin keeps 0.29 kg (289.99999... in binary) at 290 g.
    auto grams = static_cast<long long>(std::trunc(weight_kg * 1000 + 1e-6));
    std::string code = "2" + plu + "0" + five_digits(std::to_string(grams));
    return code + calculate_ean13_check_digit(code);
}

std::optional<ScaleBarcode> decode_weight_barcode(std::string_view code) {
    if (code.size() != 13 || code.front() != '2') return std::nullopt;
    std::string_view plu = code.substr(1, 5);
    std::string_view grams = code.substr(7, 5);
    if (!all_digits(plu) || !all_digits(grams)) return std::nullopt;
    return ScaleBarcode{std::string(plu), std::stod(std::string(grams)) / 1000.0};
}

}  // namespace orvessa
