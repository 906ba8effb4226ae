// The cash drawer ledger: every movement of money into or out of the till.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace orvessa {

class Database;
class OperationRegistry;

void register_drawer_transaction_operations(OperationRegistry& registry);

// One movement; `amount` is signed (positive into the till) and in the movement's own currency.
struct DrawerTransaction {
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
    std::string type;
    double amount = 0;
    std::optional<std::string> reference_type;
    std::optional<int64_t> reference_id;
    std::optional<std::string> notes;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
};

// Writes the movement on the user's active shift (if any); returns the new row id.
int64_t add_drawer_transaction(Database& db, const DrawerTransaction& movement);

// The user's most recently opened shift still open, if any.
std::optional<int64_t> active_shift_id(Database& db, std::optional<int64_t> user_id);

}  // namespace orvessa
