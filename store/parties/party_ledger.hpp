// Customer and supplier ledgers: the one door through which a party's balance moves.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>  // PartyTransaction holds its row values by value

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// One ledger line. `amount` may be given negative: the absolute value is stored and the type sets the direction.
struct PartyTransaction {
    int64_t party_id = 0;
    std::string transaction_type;
    double amount = 0;
    Json reference_type;  // null when none
    Json reference_id;
    Json notes;
    Json user_id;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;  // 0 or less counts as 1
    Json project_id;
};

// Stores the line and moves the balance by round(|amount| x rate, 2) in the type's direction; returns the line id.
// An unknown party is refused with "العميل غير موجود" / "المورد غير موجود".
int64_t add_customer_transaction(Database& db, const PartyTransaction& transaction);
int64_t add_supplier_transaction(Database& db, const PartyTransaction& transaction);

// The party's ledger lines from start_date 00:00:00 to end_date 23:59:59 (either bound optional), oldest first.
Json get_customer_activity(Database& db, int64_t customer_id, const std::optional<std::string>& start_date,
                           const std::optional<std::string>& end_date);
Json get_supplier_activity(Database& db, int64_t supplier_id, const std::optional<std::string>& start_date,
                           const std::optional<std::string>& end_date);

}  // namespace orvessa
