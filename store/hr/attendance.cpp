#include "store/hr/attendance.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/hr/employees.hpp"
#include "store/hr/hr_settings.hpp"
#include "store/hr/time_of_day.hpp"

namespace orvessa::hr {

namespace {

constexpr std::array<std::string_view, 4> kStatuses = {"present", "absent", "late", "leave"};
constexpr std::array<std::string_view, 2> kSources = {"manual", "biometric"};

template <size_t N>
bool one_of(const std::array<std::string_view, N>& words, const std::string& value) {
    return std::find(words.begin(), words.end(), value) != words.end();
}

std::string expected_time(const Json& employee, const char* column, const char* fallback) {
    std::string text = employee[column].is_string() ? trim_text(employee[column].get<std::string>()) : "";
    return text.empty() ? fallback : text;
}

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::optional<std::string> stored_text(const Json& row, const char* column) {
    if (!row.is_object() || !row[column].is_string()) return std::nullopt;
    return row[column].get<std::string>();
}

}  // namespace

Lateness lateness_for(Database& db, int64_t employee_id, const std::optional<std::string>& check_in,
                      const std::optional<std::string>& check_out) {
    Json employee = find_employee(db, employee_id);
    if (employee.is_null()) return {};
    int grace = static_cast<int>(setting_number(db, "hr_late_grace_minutes", 10));
    Lateness result;
    auto expected_in = minutes_of_day(expected_time(employee, "expected_check_in", kDefaultCheckIn));
    auto actual_in = check_in ? minutes_of_day(*check_in) : std::nullopt;
    if (expected_in && actual_in) result.late_minutes = std::max(0, *actual_in - *expected_in - grace);
    auto expected_out = minutes_of_day(expected_time(employee, "expected_check_out", kDefaultCheckOut));
    auto actual_out = check_out ? minutes_of_day(*check_out) : std::nullopt;
    if (expected_out && actual_out) result.overtime_minutes = std::max(0, *actual_out - *expected_out);
    return result;
}

void mark_attendance(Database& db, const AttendanceMark& mark) {
    if (!is_calendar_date(mark.date))
        throw UserError("invalid_date", "التاريخ غير صالح", "The date is not valid");
    if (!one_of(kStatuses, mark.status))
        throw UserError("invalid_attendance_status", "حالة الحضور غير صالحة: " + mark.status,
                        "Unknown attendance status: " + mark.status);
    if (!one_of(kSources, mark.source))
        throw UserError("invalid_attendance_source", "مصدر الحضور غير صالح: " + mark.source,
                        "Unknown attendance source: " + mark.source);
    require_employee(db, mark.employee_id);

    Connection& conn = db.get_connection();
    WriteTransaction tx(conn);
    auto existing = conn.query_one("SELECT * FROM hr_attendance WHERE employee_id = ? AND date = ? ORDER BY id LIMIT 1",
                                   Json::array({mark.employee_id, mark.date}));
    // A day at work is measured on both of its times: the check-out button must not forget a late check-in.
    // An absence or a leave counts only what the call itself gives.
    bool at_work = mark.status == "present" || mark.status == "late";
    auto check_in = mark.check_in, check_out = mark.check_out;
    if (at_work && existing) {
        if (!check_in) check_in = stored_text(*existing, "check_in");
        if (!check_out) check_out = stored_text(*existing, "check_out");
    }
    Lateness computed = lateness_for(db, mark.employee_id, check_in, check_out);
    double late = mark.late_minutes.value_or(computed.late_minutes);
    double overtime = mark.overtime_minutes.value_or(computed.overtime_minutes);
    std::string status = mark.status == "present" && late > 0 ? "late" : mark.status;

    if (existing) {
        conn.execute(
            "UPDATE hr_attendance SET status = ?, notes = ?, source = ?, late_minutes = ?, overtime_minutes = ?, "
            "check_in = COALESCE(?, check_in), check_out = COALESCE(?, check_out) WHERE id = ?",
            Json::array({status, text_or_null(mark.notes), mark.source, late, overtime, text_or_null(mark.check_in),
                         text_or_null(mark.check_out), (*existing)["id"]}));
    } else {
        conn.execute(
            "INSERT INTO hr_attendance (employee_id, date, check_in, check_out, status, source, late_minutes, "
            "overtime_minutes, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            Json::array({mark.employee_id, mark.date, text_or_null(mark.check_in), text_or_null(mark.check_out),
                         status, mark.source, late, overtime, text_or_null(mark.notes)}));
    }
    tx.commit();
}

Json get_attendance(Database& db, const std::optional<std::string>& date, std::optional<int64_t> employee_id) {
    std::string sql =
        "SELECT a.*, e.name AS employee_name FROM hr_attendance a JOIN hr_employees e ON e.id = a.employee_id "
        "WHERE 1 = 1";
    Json params = Json::array();
    if (date) {
        sql += " AND a.date = ?";
        params.push_back(*date);
    }
    if (employee_id) {
        sql += " AND a.employee_id = ?";
        params.push_back(*employee_id);
    }
    sql += " ORDER BY a.date DESC, e.name COLLATE NOCASE";
    return db.get_connection().query(sql, params);
}

}  // namespace orvessa::hr
