/*
 * Provides the helpers that insight rules share for ordering alerts, counting local days, reading
 * JSON rows and keeping results. Day arithmetic starts from the store's clock, so a window's start
 * and a purchase's age are measured against the same today. The row readers turn a missing or
 * mistyped column into an empty text or 0, which lets callers calculate without checking for null.
 * Memoised results are keyed by operation and days, so each pair is computed and kept apart.
 */
#include "store/insights/insight_support.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::insights {

// The vector is taken by value, so sorting leaves the caller's list as it was. The sort is stable:
// alerts equal in score and severity keep the order in which the rules added them.
Json sorted_alerts(std::vector<Alert> alerts, int64_t limit) {
    std::stable_sort(alerts.begin(), alerts.end(), [](const Alert& a, const Alert& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.severity == "high" && b.severity != "high";
    });
    Json rows = Json::array();
    for (const Alert& alert : alerts) {
        // Testing before the push makes a limit of 0 or less return an empty array.
        if (static_cast<int64_t>(rows.size()) >= limit) break;
        rows.push_back({{"severity", alert.severity},
                        {"score", alert.score},
                        {"area", alert.area},
                        {"title", alert.title},
                        {"details", alert.details}});
    }
    return rows;
}

std::string window_start(int days) { return day_after_today(-days); }

std::string day_after_today(int offset) {
    // The offset is added as 24-hour steps before formatting, so a negative offset moves back in
    // time, as window_start does.
    return format_local(clock().now() + std::chrono::hours(24) * offset, "%Y-%m-%d");
}

std::optional<int64_t> days_since(const std::string& day) {
    auto civil = [](const std::string& text) -> std::optional<std::chrono::sys_days> {
        // The date check must come before stoi, which throws on text that is not a number. Only
        // the first ten characters count, so a full timestamp is accepted too.
        if (text.size() < 10 || !is_calendar_date(std::string_view(text).substr(0, 10))) return std::nullopt;
        int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(5, 2)), d = std::stoi(text.substr(8, 2));
        return std::chrono::sys_days(std::chrono::year(y) / m / d);
    };
    auto from = civil(day);
    auto to = civil(today());
    if (!from || !to) return std::nullopt;
    // The count follows the calendar: from 2024-02-28 to 2024-03-01 is 2 days because of the leap
    // day. A day after today gives a negative number.
    return (*to - *from).count();
}

std::string fixed(double value, int places) {
    char buffer[64];
    // Adding 0.0 turns a negative zero into a plain zero, and to_chars writes a point as the
    // decimal mark whatever the locale.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0, std::chars_format::fixed, places);
    std::string text(buffer, result.ptr);
    // -0.001 with 2 places reads "0.00", not "-0.00".
    if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
    return text;
}

std::string text_at(const Json& row, const char* key) {
    auto found = row.find(key);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

double number_at(const Json& row, const char* key) {
    auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

// compute runs only on a miss. It is a plain function pointer, so it cannot capture state, and
// whatever else changes its result must be part of the key.
Json memoised_per_days(Database& db, const char* operation, int days, Json (*compute)(Database&, int)) {
    Json key = Json::array({operation, days});
    if (auto cached = db.memo().get(key)) return *cached;
    Json result = compute(db, days);
    db.memo().set(key, result, memo_lifetime(operation));
    return result;
}

std::string user_label(Connection& connection, const Json& user_id) {
    if (user_id.is_null()) return "-";
    auto row = connection.query_one("SELECT full_name, username FROM users WHERE id = ?", Json::array({user_id}));
    std::string id_text = user_id.is_number_integer() ? std::to_string(user_id.get<int64_t>()) : user_id.dump();
    if (!row) return "#" + id_text;
    // A null or empty full name falls through to the user name, and if that is empty as well the
    // id is shown.
    for (const char* column : {"full_name", "username"})
        if ((*row)[column].is_string() && !(*row)[column].get<std::string>().empty()) return (*row)[column].get<std::string>();
    return "#" + id_text;
}

}  // namespace orvessa::insights
