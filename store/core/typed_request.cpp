// The conversions a typed request reads its fields with: the same forgiving readers as `Args`.
#include "store/core/typed_request.hpp"

#include "store/core/calendar_dates.hpp"
#include "store/core/clock.hpp"
#include "store/core/errors.hpp"
#include "store/core/number_bounds.hpp"
#include "store/core/text.hpp"

namespace orvessa {

std::string calendar_date(const Json& value) {
    std::string text = value_text(value);
    if (!is_calendar_date_time(text))
        throw UserError("invalid_date", "تاريخ غير صالح: \"" + text + "\" (الصيغة YYYY-MM-DD)",
                        "Not a valid date (YYYY-MM-DD): \"" + text + "\"");
    return text;
}

std::optional<std::string> optional_calendar_date(const Json& value) {
    if (request_fields::is_blank_text(value)) return std::nullopt;
    return calendar_date(value);
}

}  // namespace orvessa

namespace orvessa::request_fields {

void read(const Json& value, std::string& out) { out = value_text(value); }

void read(const Json& value, std::optional<std::string>& out) {
    if (value.is_null()) {
        out.reset();
    } else {
        out = value_text(value);
    }
}

void read(const Json& value, double& out) { out = argument_number(value); }

void read(const Json& value, std::optional<double>& out) {
    if (value.is_null()) {
        out.reset();
    } else {
        out = argument_number(value);
    }
}

void read(const Json& value, int64_t& out) {
    out = value.is_number_integer() ? value.get<int64_t>() : static_cast<int64_t>(json_number(value));
}

void read(const Json& value, std::optional<int64_t>& out) {
    // An empty text is no id, as a form field left blank sends it.
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty())) {
        out.reset();
        return;
    }
    int64_t number = 0;
    read(value, number);
    out = number;
}

void read(const Json& value, int& out) {
    int64_t number = 0;
    read(value, number);
    out = static_cast<int>(number);
}

void read(const Json& value, bool& out) { out = json_flag(value); }

void read(const Json& value, Json& out) { out = value; }

bool is_blank_text(const Json& value) { return value.is_null() || value_text(value).empty(); }

}  // namespace orvessa::request_fields
