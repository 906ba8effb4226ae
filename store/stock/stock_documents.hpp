// Stock documents that other modules write: the stock adjustment (a count against the expected quantity).
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::commerce {

// One "ADJ-" document; each item carries `product_id`, `expected` and `actual`, and moves stock by the
// difference in the branch. Returns (id, number).
std::pair<int64_t, std::string> create_stock_adjustment(Database& db, int64_t branch_id, const Json& user_id,
                                                        const std::string& adjustment_type, const Json& items,
                                                        const Json& notes);

}  // namespace orvessa::commerce
