// The assistant's action history (newest last, the last 40 kept) and its metrics record, both in settings.
// Reading or writing either never fails an action: an unreadable value counts as empty.
#pragma once
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::ai {

inline constexpr size_t kHistoryEntries = 40;

Json read_history(Store& store);
void write_history(Store& store, const Json& entries);
// Appends an entry with a new action id and returns that id.
std::string append_history(Store& store, const std::string& action, const Json& args, const Json& result,
                           bool reversible, int64_t user_id);
// Marks the entry undone; false when it is not there.
bool mark_undone(Store& store, const std::string& action_id);

// Adds to a counter (and rewrites updated_at).
void count_metric(Store& store, const std::string& counter, int64_t by = 1);
// One more execution sample in the running mean of avg_exec_ms.
void record_execution_time(Store& store, double milliseconds);
// The metrics record with every counter present (missing ones as 0).
Json metrics_snapshot(Store& store);

// ISO date-time to the second, local time.
std::string iso_now();

}  // namespace orvessa::ai
