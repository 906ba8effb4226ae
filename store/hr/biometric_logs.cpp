#include "store/hr/biometric_logs.hpp"

#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/hr/attendance.hpp"
#include "store/hr/time_of_day.hpp"

namespace orvessa::hr {

namespace {

bool all_digits(const std::string& text) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

void DayRange::widen(const std::string& log_time) {
    std::string day = log_time.substr(0, 10);
    if (!from || day < *from) from = day;
    if (!to || day > *to) to = day;
}

std::optional<int64_t> employee_for_terminal_id(Database& db, const std::string& terminal_id) {
    Connection& conn = db.get_connection();
    auto by_bio = conn.scalar("SELECT id FROM hr_employees WHERE biometric_id = ? AND is_active = 1 ORDER BY id LIMIT 1",
                              Json::array({terminal_id}));
    if (by_bio && by_bio->is_number_integer()) return by_bio->get<int64_t>();
    if (!all_digits(terminal_id)) return std::nullopt;
    auto by_id = conn.scalar("SELECT id FROM hr_employees WHERE id = ? AND is_active = 1",
                             Json::array({std::stoll(terminal_id)}));
    if (by_id && by_id->is_number_integer()) return by_id->get<int64_t>();
    return std::nullopt;
}

PunchOutcome record_punch(Database& db, const Punch& punch, DayRange& range, const std::optional<std::string>& device_id,
                          const std::string& source_file) {
    auto employee = employee_for_terminal_id(db, punch.terminal_id);
    if (!employee) return PunchOutcome::UnknownEmployee;
    range.widen(punch.log_time);
    Connection& conn = db.get_connection();
    auto stored = conn.scalar(
        "SELECT 1 FROM hr_biometric_logs WHERE employee_id = ? AND log_time = ? AND event_type = ? LIMIT 1",
        Json::array({*employee, punch.log_time, punch.event_type}));
    if (stored) return PunchOutcome::Duplicate;
    conn.execute(
        "INSERT INTO hr_biometric_logs (employee_id, employee_bio_id, log_time, event_type, device_id, source_file) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        Json::array({*employee, punch.terminal_id, punch.log_time, punch.event_type,
                     device_id ? Json(*device_id) : Json(nullptr), source_file}));
    return PunchOutcome::Inserted;
}

int64_t sync_logs_to_attendance(Database& db, const std::optional<std::string>& min_date,
                                const std::optional<std::string>& max_date) {
    std::string sql =
        "SELECT employee_id, substr(log_time, 1, 10) AS day, MIN(log_time) AS first_punch, MAX(log_time) AS "
        "last_punch, COUNT(*) AS punches FROM hr_biometric_logs WHERE 1 = 1";
    Json params = Json::array();
    if (min_date) {
        sql += " AND substr(log_time, 1, 10) >= ?";
        params.push_back(*min_date);
    }
    if (max_date) {
        sql += " AND substr(log_time, 1, 10) <= ?";
        params.push_back(*max_date);
    }
    sql += " GROUP BY employee_id, day ORDER BY day, employee_id";
    Connection& conn = db.get_connection();
    WriteTransaction tx(conn);
    Json days = conn.query(sql, params);
    for (const Json& day : days) {
        AttendanceMark mark;
        mark.employee_id = day["employee_id"].get<int64_t>();
        mark.date = day["day"].get<std::string>();
        mark.check_in = clock_text(day["first_punch"].get<std::string>());
        if (day["punches"].get<int64_t>() > 1) mark.check_out = clock_text(day["last_punch"].get<std::string>());
        mark.notes = "Biometric sync";
        mark.source = "biometric";
        mark_attendance(db, mark);
    }
    tx.commit();
    return static_cast<int64_t>(days.size());
}

Json CsvImportResult::to_json() const {
    return Json{{"inserted", inserted}, {"skipped", skipped}, {"from_date", range.bound(range.from)},
                {"to_date", range.bound(range.to)}};
}

}  // namespace orvessa::hr
