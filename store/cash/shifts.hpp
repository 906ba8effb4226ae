// Cashier shifts and the drawer figures read from the movements.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Movements from start 00:00:00 to end 23:59:59 (either bound optional), newest first.
Json get_drawer_transactions(Database& db, const std::optional<std::string>& start_date,
                             const std::optional<std::string>& end_date);
// Every movement of the store, each converted to the base currency at its own rate; 0 when none.
double get_drawer_balance(Database& db);

// The user's most recently opened shift still open, or null.
Json get_active_shift(Database& db, std::optional<int64_t> user_id);
// Writes the shift and its opening float movement together; returns the shift id.
int64_t open_shift(Database& db, int64_t user_id, std::optional<int64_t> branch_id, double opening_cash);
// What the till should hold for this shift: its own movements (the float included), each at its rate.
double shift_expected_cash(Database& db, int64_t shift_id);

struct ShiftClosing {
    double expected_cash = 0;
    double counted_cash = 0;
    double difference = 0;  // counted − expected: positive over, negative short
    double total_sales = 0;
    double total_returns = 0;
};
// Closes an open shift with the counted cash and stores its totals and over/short.
ShiftClosing close_shift(Database& db, int64_t shift_id, double final_cash, const std::optional<std::string>& notes);

}  // namespace orvessa
