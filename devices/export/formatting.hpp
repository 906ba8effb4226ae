// Money, number and date formatting used by every screen and report.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvessa::devices {

// "1,234.50 ₪": thousands separators, 2 decimals, a space and the symbol (the display currency when
// no symbol is given); a missing amount counts as 0.
std::string format_currency(std::optional<double> amount, std::optional<std::string> symbol = std::nullopt);

// Thousands separators and `decimals` places; a missing number gives "0".
std::string format_number(std::optional<double> number, int decimals = 2);

// Reads an ISO 8601 date or date-time ("Z" or an offset allowed; the written clock time is kept) and
// writes it as "date" (%Y/%m/%d), "time" (%H:%M) or "datetime" (%Y/%m/%d %H:%M). Empty gives empty; an
// unreadable text comes back unchanged; another format type gives no text.
std::string format_date(std::string_view text, std::string_view format_type = "date");

}  // namespace orvessa::devices
