// The checks portfolio after a check is recorded: listing, clearing, return, due lists and reminders.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

void register_check_portfolio_operations(OperationRegistry& registry);

struct CheckFilter {
    std::optional<std::string> type;
    std::optional<std::string> status;
    std::optional<std::string> start_date;  // bounds on the due date
    std::optional<std::string> end_date;
};

// Checks ordered by due date (then id).
Json get_checks(Database& db, const CheckFilter& filter);
// `cleared` stamps cleared_at with the local time, any other status empties it; the entry id is kept when given.
bool update_check_status(Database& db, int64_t check_id, const std::string& status,
                         std::optional<int64_t> journal_entry_id = std::nullopt);

// Both post at face amount x the check's rate (2 decimals), the figure its collection booked. False when the
// check is not pending or nothing could be posted; posting refusals (a closed year) reach the caller.
bool apply_check_clearing(Database& db, int64_t check_id, std::optional<int64_t> user_id,
                          std::optional<int64_t> branch_id);
bool apply_check_return(Database& db, int64_t check_id, std::optional<int64_t> user_id,
                        std::optional<int64_t> branch_id);

// Checks due exactly `days_ahead` (0..30) days after the store's UTC date, with their party and invoice.
Json get_upcoming_checks(Database& db, int days_ahead = 1, bool only_pending = true);
bool mark_check_reminder_sent(Database& db, int64_t check_id, const std::optional<std::string>& on_date);

}  // namespace orvessa
