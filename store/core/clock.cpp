// System and fixed clocks, and the time formats the store writes.
#include "store/core/clock.hpp"

#include <ctime>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace orvessa {
namespace {

// Supplies the current time through one replaceable clock and turns it into the text forms the
// store writes, in local time or UTC. The "now" helpers read clock() and pass the result to
// format_local or format_utc, so replacing the clock moves them together. Stored UTC text goes the
// other way through parse_utc, and the calendar checks work on text alone, without the clock.
class SystemClock : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

// Built on first use and returned by reference, so set_clock can assign to it. That assignment
// takes no lock, and references obtained earlier from clock() may dangle afterwards.
std::shared_ptr<Clock>& current() {
    static std::shared_ptr<Clock> instance = std::make_shared<SystemClock>();
    return instance;
}

std::string format_tm(const std::tm& tm, const char* fmt) {
    char buffer[128];
    size_t n = std::strftime(buffer, sizeof buffer, fmt, &tm);
    // strftime returns 0 when the result does not fit the buffer, which gives an empty string
    // here.
    return std::string(buffer, n);
}

}  // namespace

const Clock& clock() { return *current(); }

void set_clock(std::shared_ptr<Clock> replacement) {
    current() = replacement ? std::move(replacement) : std::make_shared<SystemClock>();
}

TimePoint parse_utc(const std::string& text) {
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, text.find('T') != std::string::npos ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S");
    if (in.fail()) throw std::invalid_argument("not a timestamp: " + text);
    // timegm reads the fields as UTC; mktime would shift them by the machine's zone.
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

std::string format_local(TimePoint at, const char* fmt) {
    std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    localtime_r(&t, &tm);
    return format_tm(tm, fmt);
}

std::string format_utc(TimePoint at, const char* fmt) {
    std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return format_tm(tm, fmt);
}

std::string local_timestamp() { return format_local(clock().now(), "%Y-%m-%d %H:%M:%S"); }

std::string local_timestamp_iso_micro() {
    TimePoint now = clock().now();
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::ostringstream out;
    // The clock is read once, so seconds and fraction belong to the same instant. Padding keeps
    // the fraction at six digits: 42 microseconds becomes ".000042".
    out << format_local(now, "%Y-%m-%dT%H:%M:%S") << '.' << std::setw(6) << std::setfill('0') << micros;
    return out.str();
}

std::string utc_timestamp() { return format_utc(clock().now(), "%Y-%m-%d %H:%M:%S"); }
std::string today() { return format_local(clock().now(), "%Y-%m-%d"); }
std::string compact_local_stamp() { return format_local(clock().now(), "%Y%m%d_%H%M%S"); }

bool is_calendar_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    auto number = [&](size_t from, size_t length) {
        int value = 0;
        for (size_t i = from; i < from + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    std::chrono::year_month_day day{std::chrono::year{number(0, 4)}, std::chrono::month(unsigned(number(5, 2))),
                                    std::chrono::day(unsigned(number(8, 2)))};
    // ok() knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not.
    return day.ok();
}

std::string local_business_date(const std::string& utc_created_at) {
    // Text shorter than a full timestamp gets no zone shift: "2026-01-05 22:30" gives 2026-01-05,
    // while "2026-01-05 22:30:00" at UTC+3 gives 2026-01-06.
    if (utc_created_at.size() < 19) return utc_created_at.empty() ? today() : utc_created_at.substr(0, 10);
    return format_local(parse_utc(utc_created_at), "%Y-%m-%d");
}

bool is_calendar_date_time(std::string_view text) {
    if (text.size() == 10) return is_calendar_date(text);
    // The length test also guards the fixed positions read below.
    if (!is_calendar_date(text.substr(0, 10)) || (text.size() != 16 && text.size() != 19)) return false;
    if (text[10] != ' ' && text[10] != 'T') return false;
    std::string_view time = text.substr(11);
    auto two_digits = [&](size_t at, int limit) {
        if (time[at] < '0' || time[at] > '9' || time[at + 1] < '0' || time[at + 1] > '9') return false;
        // The limit is exclusive, so hour 24 and second 60 are refused.
        return (time[at] - '0') * 10 + (time[at + 1] - '0') < limit;
    };
    if (time[2] != ':' || !two_digits(0, 24) || !two_digits(3, 60)) return false;
    return time.size() == 5 || (time[5] == ':' && two_digits(6, 60));
}

}  // namespace orvessa
