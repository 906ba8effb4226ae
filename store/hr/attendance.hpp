// One attendance record per employee and day, with the late and overtime minutes it carries into payroll.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::hr {

struct Lateness {
    double late_minutes = 0;
    double overtime_minutes = 0;
};

// Late minutes (beyond the grace setting) and overtime minutes of an employee for a pair of "HH:MM" times;
// an unreadable or missing time counts nothing on its side, an unknown employee gives 0 and 0.
Lateness lateness_for(Database& db, int64_t employee_id, const std::optional<std::string>& check_in,
                      const std::optional<std::string>& check_out);

struct AttendanceMark {
    int64_t employee_id = 0;
    std::string date;
    std::string status = "present";
    std::optional<std::string> check_in, check_out, notes;
    std::string source = "manual";
    std::optional<double> late_minutes, overtime_minutes;  // given counts win over the computed ones
};

// Writes the day's record: a new one, or the existing one overwritten (its times only when given).
void mark_attendance(Database& db, const AttendanceMark& mark);

Json get_attendance(Database& db, const std::optional<std::string>& date, std::optional<int64_t> employee_id);

}  // namespace orvessa::hr
