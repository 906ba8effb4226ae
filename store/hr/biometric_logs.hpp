// Raw punches from fingerprint terminals, kept as logs and reduced to one attendance record per employee and day.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::hr {

// The active employee a terminal's user number names: by biometric id, else (all digits) by employee id.
std::optional<int64_t> employee_for_terminal_id(Database& db, const std::string& terminal_id);

// The days a batch of punches touched, as "YYYY-MM-DD" bounds.
struct DayRange {
    std::optional<std::string> from, to;
    void widen(const std::string& log_time);
    Json bound(const std::optional<std::string>& day) const { return day ? Json(*day) : Json(nullptr); }
};

struct Punch {
    std::string terminal_id;  // the employee's number as the terminal or file gave it
    std::string log_time;     // YYYY-MM-DD HH:MM:SS
    std::string event_type;   // in, out or auto
};

enum class PunchOutcome { Inserted, Duplicate, UnknownEmployee };

// Stores one punch unless the same employee, time and event is already stored. Runs inside the caller's transaction.
PunchOutcome record_punch(Database& db, const Punch& punch, DayRange& range, const std::optional<std::string>& device_id,
                          const std::string& source_file);

// Rebuilds the attendance of every employee-day that has logs (within the range when given); returns the days written.
int64_t sync_logs_to_attendance(Database& db, const std::optional<std::string>& min_date,
                                const std::optional<std::string>& max_date);

struct CsvImportResult {
    int64_t inserted = 0;
    int64_t skipped = 0;
    DayRange range;
    Json to_json() const;
};

// Imports a terminal's CSV export given as text; `source_file` is the base name stored on each log.
CsvImportResult import_biometric_csv(Database& db, std::string_view csv_text, const std::string& source_file,
                                     const std::optional<std::string>& device_id);
// The same from a file on this machine; an unreadable file is refused (UserError "file_unreadable").
CsvImportResult import_biometric_csv_file(Database& db, const std::filesystem::path& path,
                                          const std::optional<std::string>& device_id);

}  // namespace orvessa::hr
