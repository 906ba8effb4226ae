// Small text helpers for typed codes and role/language names: trimming and ASCII case folding.
#pragma once
#include <string>
#include <string_view>

namespace orvessa {

std::string trim(std::string_view text);
std::string ascii_upper(std::string_view text);
std::string ascii_lower(std::string_view text);

}  // namespace orvessa
