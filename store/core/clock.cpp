// System and fixed clocks, and the time formats the store writes.
#include "store/core/clock.hpp"

#include <ctime>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace orvessa {
namespace {

class SystemClock : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

std::shared_ptr<Clock>& current() {
    static std::shared_ptr<Clock> instance = std::make_shared<SystemClock>();
    return instance;
}

std::string format_tm(const std::tm& tm, const char* fmt) {
    char buffer[128];
    size_t n = std::strftime(buffer, sizeof buffer, fmt, &tm);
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
    out << format_local(now, "%Y-%m-%dT%H:%M:%S") << '.' << std::setw(6) << std::setfill('0') << micros;
    return out.str();
}

std::string utc_timestamp() { return format_utc(clock().now(), "%Y-%m-%d %H:%M:%S"); }
std::string today() { return format_local(clock().now(), "%Y-%m-%d"); }
std::string compact_local_stamp() { return format_local(clock().now(), "%Y%m%d_%H%M%S"); }

}  // namespace orvessa
