// Fiscal years: which dates may be posted, and the calendar years that open by themselves.
#pragma once
#include <string>

namespace orvessa {

class Database;

// Creates the calendar year of `date` (open, "السنة المالية {year}") when no fiscal year overlaps that
// year; an existing year keeps its status. Returns true when a year was created.
bool ensure_fiscal_year_for_date(Database& db, const std::string& date);
// The posting rule: `date` lies in an open year. The calendar year we are in opens by itself with its first
// posting (a till selling past midnight on 31 December); any other year is opened on purpose, so a mistyped
// date cannot create one. Only a date no open year covers costs more than the one read.
bool may_post_on(Database& db, const std::string& date);
// The whole posting-date rule of the journal engine: an open fiscal year (opened by itself when the rule above
// allows) and no closed period. Throws UserError `fiscal_year_closed` or `period_closed`.
void require_postable_date(Database& db, const std::string& date);
// The closed period run covering `date`, if any (status `closed`; a forced `validated` run does not lock).
bool is_date_in_closed_period(Database& db, const std::string& date);

// An empty date is accepted; otherwise its first ten characters must lie in an open fiscal year.
// A calendar year not yet covered is opened first, so posting never stops at New Year.
bool is_date_in_open_fiscal_year(Database& db, const std::string& date);

}  // namespace orvessa
