// Kitchen tickets: a table's lines sent to the kitchen under a per-day number, followed through preparation.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::orders {

struct KitchenTicketLine {
    std::optional<int64_t> product_id;
    std::string name;
    double quantity = 1;
    std::optional<std::string> notes;
};

struct KitchenTicketRequest {
    std::optional<int64_t> table_id;
    std::vector<KitchenTicketLine> items;
    std::optional<std::string> notes;
    std::optional<int64_t> created_by;
    std::optional<int64_t> invoice_id;
};

bool is_ticket_status(const std::string& status);

// "KT-YYYYMMDD-00001".
std::string generate_kitchen_ticket_no(Database& db);
// Ticket and lines "queued"; an active table is marked "occupied". Returns (id, number).
std::pair<int64_t, std::string> create_kitchen_ticket(Database& db, const KitchenTicketRequest& request);
// Newest first with `table_name`, `created_by_name` and `items`; of one status when given.
Json get_kitchen_tickets(Database& db, const std::optional<std::string>& status, int limit);
bool update_kitchen_ticket_status(Database& db, int64_t ticket_id, const std::string& status);

}  // namespace orvessa::orders
