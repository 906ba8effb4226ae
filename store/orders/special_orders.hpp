// Special orders: goods a customer (or a supplier) is to receive later, with stock set aside by reservations.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::orders {

struct SpecialOrderLine {
    int64_t product_id = 0;
    double quantity = 0;
    double unit_price = 0;
    std::optional<std::string> notes;
};

struct SpecialOrderRequest {
    std::optional<int64_t> branch_id;
    std::vector<SpecialOrderLine> items;
    std::optional<int64_t> customer_id;
    std::optional<int64_t> supplier_id;
    std::optional<std::string> expected_date;
    double deposit_amount = 0;
    std::optional<std::string> notes;
    std::optional<int64_t> created_by;
};

// "SO-YYYYMMDD-0001", saved "confirmed" with its lines; returns the order's id.
int64_t create_special_order(Database& db, const SpecialOrderRequest& request);
// Reserves, line by line, what the branch has available of what is still unreserved; the order becomes
// "partially_fulfilled" or "fulfilled" when anything was reserved. All in one transaction.
bool allocate_special_order_stock(Database& db, int64_t special_order_id, std::optional<int64_t> created_by);

}  // namespace orvessa::orders
