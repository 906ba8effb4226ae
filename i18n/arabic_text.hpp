// Arabic text helpers: detection, per-letter transliteration and white-space folding (UTF-8 in, UTF-8 out).
#pragma once
#include <string>
#include <string_view>

namespace orvessa::i18n {

// True when the text has at least one character in U+0600..U+06FF.
bool contains_arabic(std::string_view text);

// Maps each Arabic letter to Latin letters, Arabic-Indic digits to 0-9 and Arabic punctuation to its
// Latin form; drops vowel marks and the tatweel; leaves every other character as it is.
std::string transliterate(std::string_view text);

// Collapses every run of white space (Unicode white space included) to one space and trims both ends.
std::string collapse_whitespace(std::string_view text);

// Removes white space from both ends.
std::string trim(std::string_view text);

// Number of Unicode characters (code points) in a UTF-8 text; invalid bytes count one each.
size_t code_point_count(std::string_view text);

}  // namespace orvessa::i18n
