// Time texts of attendance: strict readers, so that a malformed value is never taken for midnight.
#include "store/hr/time_of_day.hpp"

#include <array>
#include <charconv>
#include <cstdio>

#include "store/core/clock.hpp"
#include "store/core/text.hpp"

namespace orvessa::hr {

namespace {

std::optional<int> whole_number(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Splits `text` at `separator` into exactly `count` parts of digits; nothing otherwise.
template <size_t N>
std::optional<std::array<int, N>> digit_fields(std::string_view text, char separator) {
    std::array<int, N> fields{};
    for (size_t i = 0; i < N; ++i) {
        size_t end = i + 1 < N ? text.find(separator) : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view part = text.substr(0, end);
        if (!all_digits(part) || part.size() > 4) return std::nullopt;
        fields[i] = *whole_number(part);
        text.remove_prefix(i + 1 < N ? end + 1 : end);
    }
    return fields;
}

struct PunchFormat {
    bool year_first;
    char date_separator;
    bool with_seconds;
};

constexpr std::array<PunchFormat, 8> kPunchFormats = {{
    {true, '-', true}, {true, '-', false}, {true, '/', true}, {true, '/', false},
    {false, '/', true}, {false, '/', false}, {false, '-', true}, {false, '-', false},
}};

std::optional<std::string> read_with(std::string_view text, const PunchFormat& format) {
    size_t space = text.find(' ');
    if (space == std::string_view::npos || space < 5) return std::nullopt;
    auto date = digit_fields<3>(text.substr(0, space), format.date_separator);
    if (!date) return std::nullopt;
    std::string_view clock_part = text.substr(space + 1);
    int hour = 0, minute = 0, second = 0;
    if (format.with_seconds) {
        auto clock = digit_fields<3>(clock_part, ':');
        if (!clock) return std::nullopt;
        hour = (*clock)[0], minute = (*clock)[1], second = (*clock)[2];
    } else {
        auto clock = digit_fields<2>(clock_part, ':');
        if (!clock) return std::nullopt;
        hour = (*clock)[0], minute = (*clock)[1];
    }
    int year = format.year_first ? (*date)[0] : (*date)[2];
    int month = (*date)[1];
    int day = format.year_first ? (*date)[2] : (*date)[0];
    std::string_view year_text = text.substr(0, text.find(format.date_separator));
    if (format.year_first && year_text.size() != 4) return std::nullopt;
    if (!format.year_first && text.substr(space - 4, 4).find(format.date_separator) != std::string_view::npos)
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    std::string stamp(buffer);
    if (!is_calendar_date(std::string_view(stamp).substr(0, 10))) return std::nullopt;
    return stamp;
}

}  // namespace

std::optional<int> minutes_of_day(std::string_view raw) {
    std::string text = trim_text(raw);
    if (text.empty()) return std::nullopt;
    if (text.size() >= 16 && text.find('T') != std::string::npos) text = text.substr(11, 5);
    if (text.size() < 5 || text.find(':') == std::string::npos) return std::nullopt;
    std::string_view head = std::string_view(text).substr(0, 5);
    size_t colon = head.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view hours = head.substr(0, colon), minutes = head.substr(colon + 1);
    if (!all_digits(hours) || !all_digits(minutes)) return std::nullopt;
    return *whole_number(hours) * 60 + *whole_number(minutes);
}

std::optional<std::string> read_punch_time(std::string_view raw) {
    std::string text = trim_text(raw);
    for (const PunchFormat& format : kPunchFormats)
        if (auto stamp = read_with(text, format)) return stamp;
    return std::nullopt;
}

std::string clock_text(const std::string& log_time) { return log_time.size() >= 16 ? log_time.substr(11, 5) : ""; }

}  // namespace orvessa::hr
