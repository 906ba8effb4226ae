// Reading the times HR works with: a time of day as minutes, and a punch's time stamp in the formats terminals export.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvessa::hr {

// Minutes after midnight of a "HH:MM" text (an ISO date-time is read at its time part); nothing when unreadable.
// Hours must be padded: "8:00" reads as nothing, as the terminals and the screens always pad.
std::optional<int> minutes_of_day(std::string_view text);

// A punch time as "YYYY-MM-DD HH:MM:SS", from the formats CSV exports use, tried in a fixed order:
// Y-M-D and Y/M/D first, then D/M/Y and D-M-Y, each with and without seconds (24-hour clock).
std::optional<std::string> read_punch_time(std::string_view text);

// "HH:MM" of a stored "YYYY-MM-DD HH:MM:SS".
std::string clock_text(const std::string& log_time);

}  // namespace orvessa::hr
