// The HR settings read as numbers, each with the fallback used when the stored text is not a number.
#pragma once
#include <string_view>

namespace orvessa {
class Database;
}

namespace orvessa::hr {

double setting_number(Database& db, std::string_view key, double fallback);

inline constexpr const char* kDefaultCheckIn = "08:00";
inline constexpr const char* kDefaultCheckOut = "16:00";

}  // namespace orvessa::hr
