// Text, flag and row helpers of the commerce module.
#include "store/catalog/catalog_support.hpp"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::commerce {

std::string strip_leading_zeros(std::string_view text) {
    size_t first = text.find_first_not_of('0');
    if (first == std::string_view::npos) return text.empty() ? std::string() : std::string("0");
    return std::string(text.substr(first));
}

std::string format_quantity(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

bool is_blank(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_string()) return trim_text(value.get_ref<const std::string&>()).empty();
    return false;
}

double row_number(const Json& row, const char* column) {
    auto found = row.find(column);
    return found == row.end() ? 0.0 : json_number(*found);
}

std::optional<int64_t> positive_id(const Json& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) {
        int64_t id = value.get<int64_t>();
        if (id > 0) return id;
        return std::nullopt;
    }
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (number >= 1 && std::floor(number) == number) return static_cast<int64_t>(number);
        return std::nullopt;
    }
    if (value.is_string()) {
        std::string text = trim_text(value.get<std::string>());
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18)
            return std::nullopt;
        int64_t id = std::stoll(text);
        if (id > 0) return id;
    }
    return std::nullopt;
}

std::optional<Json> product_row(Connection& connection, int64_t product_id) {
    Statement statement = connection.cached("SELECT * FROM products WHERE id = ?");
    statement.bind_int(1, product_id);
    if (!statement.step()) return std::nullopt;
    return statement.row();
}

}  // namespace orvessa::commerce
