// The account that takes the other side of corrective postings when no document names one.
#pragma once
#include <cstdint>
#include <optional>

namespace orvessa {

class Database;

// Account 3199, else 31, else 3; none when the chart has none of them.
std::optional<int64_t> suspense_account_id(Database& db);

}  // namespace orvessa
