// The accounting module's settings flags, on the store's text helpers.
#pragma once
#include <string>
#include <string_view>

#include "store/core/text.hpp"

namespace orvessa::accounting {

using orvessa::trim_text;

// A settings flag is on when its trimmed, lower-cased value is 1, true, yes or on.
inline bool flag_is_on(std::string_view value) {
    std::string v = ascii_lower(trim_text(value));
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

}  // namespace orvessa::accounting
