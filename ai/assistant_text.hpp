// Text helpers of the assistant: lookup normalisation of Arabic and English names, the Ratcliff/Obershelp
// similarity, and the JSON object a model's answer carries.
#pragma once
#include <string>
#include <string_view>

#include "store/core/json.hpp"

namespace orvessa::ai {

// Trimmed, lower-cased, alef forms folded to "ا", "ة" to "ه", "ى" to "ي", Arabic diacritics removed, blanks
// collapsed: "إضافة  قهوةٌ" and "اضافه قهوه" compare equal.
std::string normalize_lookup(std::string_view text);

// Twice the matched characters over the total length of both texts (Unicode characters, not bytes).
double similarity(std::string_view a, std::string_view b);

// ASCII-insensitive search; Arabic has no case. Returns the byte offset or npos.
size_t find_folded(std::string_view text, std::string_view needle, size_t from = 0);
bool contains_folded(std::string_view text, std::string_view needle);

// The object a model's answer holds: a fenced ```json block first, else the span from the first "{" to the
// last "}"; each only when it parses to an object. Otherwise an empty object.
Json extract_json_object(std::string_view answer);

// Reads a decimal written with "." or "," ("12,5" is 12.5); unreadable text is 0.
double parse_decimal(std::string_view text);

// A number with a fixed count of decimals ("12.00").
std::string fixed(double value, int places = 2);

}  // namespace orvessa::ai
