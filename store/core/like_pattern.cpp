// The escaped LIKE pattern of a typed search text.
#include "store/core/like_pattern.hpp"

namespace orvessa {

std::string like_contains_pattern(std::string_view text) {
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

}  // namespace orvessa
