// The store's one set of text helpers: trimming, ASCII case folding and a JSON value as the text a user typed.
#pragma once
#include <string>
#include <string_view>

#include "store/core/json.hpp"

namespace orvessa {

std::string trim_text(std::string_view text);
// Codes, roles and language names are ASCII, so case folding stays byte-wise and locale-free.
std::string ascii_upper(std::string_view text);
std::string ascii_lower(std::string_view text);
// A JSON value as the text a user typed: whole numbers lose their ".0", flags read "1"/"0", null gives "".
std::string value_text(const Json& value);

}  // namespace orvessa
