// Small text helpers of the accounting module: trimming, lower-casing and settings flags.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>

namespace orvessa::accounting {

inline std::string trim_text(std::string_view text) {
    const char* blanks = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

inline std::string lower_text(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return out;
}

// A settings flag is on when its trimmed, lower-cased value is 1, true, yes or on.
inline bool flag_is_on(std::string_view value) {
    std::string v = lower_text(trim_text(value));
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

}  // namespace orvessa::accounting
