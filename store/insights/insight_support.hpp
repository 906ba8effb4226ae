// What the insight rules share: the alert record, the first day of a look-back window, fixed-point texts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {
class Connection;
class Database;
}

namespace orvessa::insights {

struct Alert {
    std::string severity;  // "high" or "medium"
    int64_t score = 0;
    std::string area;
    std::string title;
    std::string details;
};

// Highest score first, "high" before "medium" among equal scores; cut to `limit`.
Json sorted_alerts(std::vector<Alert> alerts, int64_t limit);

// The local day `days` days before today: a window of `days` days reads local dates from it on.
std::string window_start(int days);
// A day `offset` days after today on the store's clock, as YYYY-MM-DD.
std::string day_after_today(int offset);
// Whole days from the local day `day` (YYYY-MM-DD...) to today; nothing when unreadable.
std::optional<int64_t> days_since(const std::string& day);

// 12.345 with 1 decimal gives "12.3": the fixed-point text a message quotes.
std::string fixed(double value, int places);

// A text column of a row; "" when null or not text.
std::string text_at(const Json& row, const char* key);
// A number column of a row; 0 when null or not a number.
double number_at(const Json& row, const char* key);

// The result of `compute(db, days)` kept `operation`'s memo lifetime per `days`, until a posting or stock change
// clears it.
Json memoised_per_days(Database& db, const char* operation, int days, Json (*compute)(Database&, int));

// Who a user is in a message: the full name, else the user name, else "#id".
std::string user_label(Connection& connection, const Json& user_id);

}  // namespace orvessa::insights
