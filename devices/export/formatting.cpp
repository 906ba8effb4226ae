// Formatting of money, numbers and ISO dates.
#include "devices/export/formatting.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "i18n/language.hpp"

namespace orvessa::devices {

namespace {

// Fixed notation rounds half to even on the exact binary value, as the money helpers do.
std::string grouped_fixed(double value, int decimals) {
    // Holds the longest finite double: 309 integer digits, a sign, a point and up to 20 decimals,
    // the most format_number lets through. A larger decimals limit needs a new look at this size.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // Infinity and NaN come out as letters, which must not be split by commas.
    if (!std::isfinite(value)) return text;
    size_t digits_begin = text[0] == '-' ? 1 : 0;
    size_t digits_end = text.find('.');
    if (digits_end == std::string::npos) digits_end = text.size();
    // Works leftwards from the point, so an insertion never shifts a position still to be visited.
    // 1234567.50 gets commas at 4 and then at 1, giving 1,234,567.50. The strict comparison keeps
    // 123 and -123 free of a leading comma.
    for (size_t at = digits_end; at > digits_begin + 3; at -= 3) text.insert(at - 3, 1, ',');
    return text;
}

// Seconds and the UTC offset are checked while parsing but not kept. A date without a time keeps
// the zeros, so it prints as 00:00.
struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

// Takes exactly count digits. pos moves only on success, while value may hold part of a number
// after a failure, so callers give up on false.
bool read_digits(std::string_view text, size_t& pos, size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

// month indexes the table and must be 1 to 12; parse_iso tests that range before it calls. By the
// leap rule 2000 has a 29 February and 1900 does not.
int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// HH, HH:MM or HH:MM:SS[.fraction]: a clock time, or (without fraction) an offset from UTC.
bool read_clock(std::string_view text, size_t& pos, int& hour, int& minute, bool allow_fraction) {
    int second = 0;
    if (!read_digits(text, pos, 2, hour)) return false;
    minute = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!read_digits(text, pos, 2, minute)) return false;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!read_digits(text, pos, 2, second)) return false;
            if (allow_fraction && pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
                // Taken after the separator, so "12:30:45." with no digit behind it is refused.
                size_t start = ++pos;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
                if (pos == start) return false;
            }
        }
    }
    // The limits apply to offsets as well as clock times; 24:00 and a second of 60 are both
    // refused.
    return hour <= 23 && minute <= 59 && second <= 59;
}

std::optional<DateTime> parse_iso(std::string_view text) {
    DateTime value;
    size_t pos = 0;
    // Each bounds test stands before the text[pos++] it protects, and || stops at the first
    // failure, so a short text such as "2024-" is never read past its end.
    if (!read_digits(text, pos, 4, value.year) || pos >= text.size() || text[pos++] != '-' ||
        !read_digits(text, pos, 2, value.month) || pos >= text.size() || text[pos++] != '-' ||
        !read_digits(text, pos, 2, value.day)) {
        return std::nullopt;
    }
    if (value.year < 1 || value.month < 1 || value.month > 12 || value.day < 1 ||
        value.day > days_in_month(value.year, value.month)) {
        return std::nullopt;
    }
    if (pos == text.size()) return value;
    if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return std::nullopt;
    ++pos;
    if (!read_clock(text, pos, value.hour, value.minute, true)) return std::nullopt;
    if (pos == text.size()) return value;
    // Z must be the last character; anything after it makes the whole text unreadable.
    if (text[pos] == 'Z' || text[pos] == 'z') return pos + 1 == text.size() ? std::optional(value) : std::nullopt;
    if (text[pos] != '+' && text[pos] != '-') return std::nullopt;
    ++pos;
    int offset_hours = 0, offset_minutes = 0;
    // Offsets are read and checked; the time keeps the clock reading it was written with.
    if (!read_clock(text, pos, offset_hours, offset_minutes, false) || pos != text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string format_currency(std::optional<double> amount, std::optional<std::string> symbol) {
    // An empty symbol counts as none given, so the amount is not left with a bare trailing space.
    std::string shown = symbol && !symbol->empty() ? *symbol : i18n::get_currency();
    return grouped_fixed(amount.value_or(0.0), 2) + " " + shown;
}

std::string format_number(std::optional<double> number, int decimals) {
    if (!number) return "0";
    return grouped_fixed(*number, decimals < 0 ? 0 : decimals > 20 ? 20 : decimals);
}

std::string format_date(std::string_view text, std::string_view format_type) {
    if (text.empty()) return {};
    std::optional<DateTime> value = parse_iso(text);
    if (!value) return std::string(text);
    char buffer[32];
    if (format_type == "date") {
        std::snprintf(buffer, sizeof(buffer), "%04d/%02d/%02d", value->year, value->month, value->day);
    } else if (format_type == "time") {
        std::snprintf(buffer, sizeof(buffer), "%02d:%02d", value->hour, value->minute);
    } else if (format_type == "datetime") {
        std::snprintf(buffer, sizeof(buffer), "%04d/%02d/%02d %02d:%02d", value->year, value->month, value->day,
                      value->hour, value->minute);
    } else {
        return {};
    }
    return buffer;
}

}  // namespace orvessa::devices
