// Fiscal years by hand: listing, adding a year, and closing one with its year-end closing entry.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

Json get_fiscal_years(Database& db);  // by start date
// Refuses bad dates and a range that overlaps an existing year; returns the id.
int64_t add_fiscal_year(Database& db, const std::string& name, const std::string& start_date, const std::string& end_date);

struct FiscalYearClosing {
    int64_t fiscal_year_id = 0;
    std::optional<int64_t> user_id;
    std::optional<std::string> approval_token;
};

// Behind the period-close approval: zeroes the year's revenue and expense accounts into retained earnings with
// one entry dated the year's last day, then marks the year closed. Returns closed, entry id and number, net profit.
Json close_fiscal_year(Database& db, const FiscalYearClosing& request);

}  // namespace orvessa
