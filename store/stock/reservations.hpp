// Reservations: stock set aside in a branch (for a special order, a table) without changing branch stock.
#pragma once
#include <cstdint>

#include "store/core/json.hpp"

namespace orvessa {
class Connection;
class Database;
}  // namespace orvessa

namespace orvessa::commerce {

struct InventoryState {
    double on_hand = 0;
    double reserved = 0;
    double available = 0;  // on hand less what is reserved
};

InventoryState inventory_state(Connection& connection, int64_t product_id, int64_t branch_id);

struct ReservationInput {
    int64_t product_id = 0;
    int64_t branch_id = 1;
    double quantity = 0;
    Json source_type;
    Json source_id;
    Json notes;
    Json created_by;
};

// Refuses more than is available; checked under the write lock (joined when the caller holds one).
int64_t reserve_inventory(Database& db, const ReservationInput& reservation);

}  // namespace orvessa::commerce
