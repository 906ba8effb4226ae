// Reading number cells: digits and separators normalised first, then one strict parse.
#include "store/import/import_numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace orvessa::external_import {

namespace {

// The text with Arabic-Indic digits as ASCII, the Arabic decimal separator as '.', the Arabic comma as ',',
// and every blank and Arabic thousands separator gone.
std::string ascii_number_text(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == 0xD9 && next >= 0xA0 && next <= 0xA9) {  // U+0660..U+0669
            out += static_cast<char>('0' + (next - 0xA0));
            ++i;
        } else if (c == 0xDB && next >= 0xB0 && next <= 0xB9) {  // U+06F0..U+06F9
            out += static_cast<char>('0' + (next - 0xB0));
            ++i;
        } else if (c == 0xD9 && next == 0xAB) {  // U+066B Arabic decimal separator
            out += '.';
            ++i;
        } else if (c == 0xD9 && next == 0xAC) {  // U+066C Arabic thousands separator
            ++i;
        } else if (c == 0xD8 && next == 0x8C) {  // U+060C Arabic comma
            out += ',';
            ++i;
        } else if (c == 0xC2 && next == 0xA0) {  // no-break space
            ++i;
        } else if (c == 0xE2 && next == 0x80 && i + 2 < text.size() &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xAF ||
                    static_cast<unsigned char>(text[i + 2]) == 0x89)) {  // narrow and thin spaces
            i += 2;
        } else if (c == ' ' || c == '\t' || c == '\'') {
            continue;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Keeps one decimal separator: with both kinds present the last one is the decimal point; a kind that appears
// more than once is a thousands separator; a single comma alone is a decimal comma.
bool settle_separators(std::string& text) {
    size_t commas = std::count(text.begin(), text.end(), ',');
    size_t points = std::count(text.begin(), text.end(), '.');
    char decimal = 0;
    if (commas && points) {
        decimal = text.find_last_of(",.") == text.rfind(',') ? ',' : '.';
    } else if (commas == 1) {
        decimal = ',';
    } else if (points == 1) {
        decimal = '.';
    }
    if (decimal && std::count(text.begin(), text.end(), decimal) > 1) return false;
    std::string out;
    for (char c : text) {
        if (c == ',' || c == '.') {
            if (c == decimal) out += '.';
            continue;  // a thousands separator
        }
        out += c;
    }
    text = out;
    return true;
}

}  // namespace

CellNumber read_cell_number(std::string_view raw) {
    std::string text = ascii_number_text(raw);
    if (text.empty()) return {};
    if (!settle_separators(text)) return {CellNumber::State::Unreadable, 0};
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return {CellNumber::State::Unreadable, 0};
    return {CellNumber::State::Number, value};
}

}  // namespace orvessa::external_import
