// One rule for each kind of row value.
#include "store/core/row_values.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "store/core/errors.hpp"
#include "store/core/text.hpp"

namespace orvessa {

namespace {

// Turns loosely typed JSON values into text, numbers, flags and ids, and optionals back into JSON.
// The readers that take a row fetch the column through column_value, where a missing column
// becomes null, and then apply the same rule as the reader for a bare value. Most odd input falls
// back to an empty or zero value, but a number that is not finite throws through refuse_number.
[[noreturn]] void refuse_number() { throw invalid_number_error(); }

}  // namespace

const Json& column_value(const Json& row, const char* column) {
    // Static so that a reference to it can be returned. A found value is a reference into the row
    // itself, so the row must outlive it.
    static const Json null_value;
    if (!row.is_object()) return null_value;
    auto found = row.find(column);
    return found == row.end() ? null_value : *found;
}

std::string json_text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    // Fractions, booleans, arrays and objects end here: true gives "true" and [1,2] gives "[1,2]".
    return value.dump();
}

std::string text_of(const Json& row, const char* column) { return json_text(column_value(row, column)); }

double json_number(const Json& value) {
    if (value.is_number()) {
        double number = value.get<double>();
        if (!std::isfinite(number)) refuse_number();
        return number;
    }
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_string()) {
        double parsed = 0.0;
        try {
            // stod skips leading spaces and stops at the first character that does not fit, so
            // "12.5 kg" reads as 12.5.
            parsed = std::stod(value.get<std::string>());
        } catch (const std::out_of_range&) {
            refuse_number();  // "1e999" is not a forgiving zero
        } catch (const std::invalid_argument&) {
            return 0.0;  // text that is not a number reads as zero
        }
        if (!std::isfinite(parsed)) refuse_number();  // "inf", "nan"
        return parsed;
    }
    return 0.0;
}

double number_of(const Json& row, const char* column, double fallback) {
    const Json& value = column_value(row, column);
    // The fallback covers only null or missing: with a fallback of 1, a missing column gives 1 but
    // the text "abc" gives 0.
    return value.is_null() ? fallback : json_number(value);
}

bool flag_is_on(std::string_view text) {
    std::string v = ascii_lower(trim_text(text));
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

bool json_flag(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    // Text follows the word list, not the number rule: the number 2 is on, the text "2" is off.
    if (value.is_string()) return flag_is_on(value.get_ref<const std::string&>());
    return false;
}

bool flag_of(const Json& row, const char* column) { return json_flag(column_value(row, column)); }

std::optional<int64_t> json_id(const Json& value) {
    if (value.is_null()) return std::nullopt;
    // Integers skip the double conversion below, which is exact only up to 2^53 and could change a
    // large id.
    if (value.is_number_integer()) {
        int64_t id = value.get<int64_t>();
        return id == 0 ? std::nullopt : std::optional<int64_t>(id);
    }
    // Text and fractions go through the number rule and lose their fraction: "7" and 7.9 both give
    // 7, and "abc" gives none.
    double number = json_number(value);
    if (number == 0) return std::nullopt;
    return static_cast<int64_t>(number);
}

// Only an empty optional becomes null; a held 0, false or "" stays a value.
Json opt_json(const std::optional<int64_t>& value) { return value ? Json(*value) : Json(nullptr); }
Json opt_json(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }
Json opt_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
Json opt_json(const std::optional<bool>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace orvessa
