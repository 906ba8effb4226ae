// Text helpers shared by every module of the store.
#include "store/core/text.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace orvessa {

std::string trim_text(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(kSpace);
    return std::string(text.substr(first, last - first + 1));
}

std::string ascii_upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return result;
}

std::string ascii_lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

std::string value_text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer() || value.is_number_unsigned()) return std::to_string(value.get<int64_t>());
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 1e15)
            return std::to_string(static_cast<int64_t>(number));
        return value.dump();
    }
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    return value.dump();
}

}  // namespace orvessa
