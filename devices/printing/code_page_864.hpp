// IBM code page 864 (Arabic) for thermal printers: our own table, with folding of the letter forms it lacks.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvessa::devices {

// The byte code page 864 gives a character, when it has one (ASCII maps to itself).
std::optional<unsigned char> cp864_byte(char32_t character);

// The character a code page 864 printer shows for a byte (U+FFFD for the unused bytes).
char32_t cp864_character(unsigned char byte);

// The presentation form the code page has for a letter form it lacks (a medial form to the initial form,
// a final form to the isolated form, alef and lam-alef with hamza below to their plain forms); any other
// character comes back as it is.
char32_t fold_to_cp864_form(char32_t character);

// Encodes shaped, visually ordered UTF-8 text. Letter forms are folded first; vowel marks the printer
// cannot place are dropped; every other character the code page lacks becomes "?".
std::string encode_cp864(std::string_view utf8);

}  // namespace orvessa::devices
