// Dates as requests name them: whole calendar days, never text read by its leading digits.
#pragma once
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

// "YYYY-MM-DD", or with a time ("YYYY-MM-DD HH:MM[:SS]"). Other text, such as "9999-99-99", is refused with the
// code invalid_date.
std::string calendar_date(const Json& value);
// The same, where null or "" means no date.
std::optional<std::string> optional_calendar_date(const Json& value);

}  // namespace orvessa
