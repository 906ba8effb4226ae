// The one injectable clock: every "now" and "today" of the store comes from here.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace orvessa {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

// A clock that stands still until moved; tests use it.
class FixedClock : public Clock {
public:
    explicit FixedClock(TimePoint at) : m_now(at) {}
    TimePoint now() const override { return m_now; }
    void set(TimePoint at) { m_now = at; }
    void advance(std::chrono::system_clock::duration by) { m_now += by; }

private:
    TimePoint m_now;
};

const Clock& clock();
// Replaces the process clock (nullptr restores the system clock). Call before threads start.
void set_clock(std::shared_ptr<Clock> replacement);

// Parses "YYYY-MM-DD HH:MM:SS" (or with "T") as UTC.
TimePoint parse_utc(const std::string& text);

std::string format_local(TimePoint at, const char* strftime_format);
std::string format_utc(TimePoint at, const char* strftime_format);

std::string local_timestamp();            // YYYY-MM-DD HH:MM:SS, local
std::string local_timestamp_iso_micro();  // YYYY-MM-DDTHH:MM:SS.ffffff, local
std::string utc_timestamp();              // YYYY-MM-DD HH:MM:SS, UTC (what CURRENT_TIMESTAMP gives)
std::string today();                      // YYYY-MM-DD, local
std::string compact_local_stamp();        // YYYYMMDD_HHMMSS, local

// The local business day of a stored UTC "YYYY-MM-DD HH:MM:SS" (a bare date is taken as it is; empty is today).
std::string local_business_date(const std::string& utc_created_at);

// Exactly "YYYY-MM-DD" naming a day of the calendar (2026-02-31 and 2026-1-5 are not).
bool is_calendar_date(std::string_view text);
// A calendar date, optionally followed by " HH:MM" or " HH:MM:SS" (or "T" in place of the space).
bool is_calendar_date_time(std::string_view text);

}  // namespace orvessa
