// Period close: a readiness checklist over a date range, and the recorded close run that locks the range.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// start_date, end_date, items (code, ok, value, in a fixed order) and ok (all items ok).
Json build_period_close_checklist(Database& db, const std::string& start_date, const std::string& end_date);

struct PeriodCloseRequest {
    std::string start_date;
    std::string end_date;
    std::optional<int64_t> user_id;
    bool force = false;
    std::optional<std::string> notes;
    std::optional<std::string> approval_token;
};

// Spends the manager approval, then records a `closed` run (checklist passed) or, forced, a `validated` one.
// A `closed` run refuses later postings dated inside its range.
Json execute_period_close(Database& db, const PeriodCloseRequest& request);
Json get_period_close_runs(Database& db, int64_t limit);

}  // namespace orvessa
